#include "dsp/stretch/vocoder/edges/V3StartAlignment.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/stretch/vocoder/edges/V3OffsetContinuation.h"
#include "dsp/stretch/vocoder/edges/V3SilentLeadIn.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void V3StartAlignment::init (int length)
{
    frameLength = length;
    halfFrame = length / 2;
    buffers.resize (2, length);
    reset();
}

void V3StartAlignment::reset() noexcept
{
    buffers.clear();
    soundFrom = -halfFrame;
    shift = 0;
    copyRise = 0;
    placedStart = noStart;
    silentFrame = false;
}

void V3StartAlignment::restart (const float* analysisWindow, const float* synthesisWindow, int synthesisHop) noexcept
{
    double least = 0.0;
    for (int i = 0; i < synthesisHop; ++i)
    {
        double sum = 0.0;
        for (int at = i; at < frameLength; at += synthesisHop)
            sum += static_cast<double> (analysisWindow[at]) * synthesisWindow[at];
        least = i == 0 ? sum : std::min (least, sum);
    }
    leastWeight = static_cast<float> (least) / maxGain;
}

void V3StartAlignment::findStart (const float* input, double ratio, int hop, int analysisHop) noexcept
{
    shift = 0;
    copyRise = 0;
    soundFrom = std::max (soundFrom - hop, -halfFrame);
    const int start = V3SilentLeadIn::soundStart (input, frameLength);
    // The frame before placed this start: it lies a hop further back in this frame.
    const bool placedBefore = placedStart != noStart && start == placedStart - analysisHop;
    placedStart = noStart;
    silentFrame = start >= halfFrame;
    // Unstretched a frame plays the start where it lies already.
    if (start < -halfFrame + V3OffsetContinuation::minimumSilence || silentFrame || ratio == 1.0)
        return;
    if (ratio > 1.0 && start < 0)
    {
        soundFrom = start;
        copyRise = std::max (V3SilentLeadIn::fade, analysisHop);
        return;
    }
    // Compressed, the stretched start lies nearer the centre than the start itself, so within
    // the frame. Stretched beyond the frame's end, it leaves the frame nothing to play. Every frame
    // after the first puts it on the sample the first put it on: rounded in each frame, with
    // hops that are the floor or the ceiling of a mean, the copies lay up to a sample apart, and
    // their sum lost the top octaves.
    const int stretched = placedBefore ? soundFrom : static_cast<int> (std::lround (start * ratio));
    soundFrom = stretched;
    placedStart = start;
    if (stretched < halfFrame)
        shift = stretched - start;
}

void V3StartAlignment::delayPhases (float* phases, int bins, int fftSize) const noexcept
{
    if (shift == 0)
        return;
    // A delay by the shift turns bin k by -k 2 pi shift / F.
    const double turn = twoPi<double> * shift / fftSize;
    for (int k = 1; k < bins; ++k)
    {
        const auto phase = std::remainder (static_cast<double> (phases[k]) - std::fmod (turn * k, twoPi<double>), twoPi<double>);
        phases[k] = static_cast<float> (phase);
    }
}

void V3StartAlignment::placeFrame (float* frame, int fftSize) const noexcept
{
    if (shift > 0)
        std::rotate (frame, frame + fftSize - shift, frame + fftSize);
    else if (shift < 0)
        std::rotate (frame, frame - shift, frame + fftSize);
    if (soundFrom > -halfFrame)
        V3SilentLeadIn::silenceUpTo (frame, frameLength, fftSize, soundFrom);
    if (copyRise == 0)
        return;
    for (int offset = std::max (soundFrom - V3SilentLeadIn::fade, -halfFrame); offset < std::min (soundFrom + copyRise, halfFrame); ++offset)
        frame[offset >= 0 ? offset : fftSize + offset] *= copyShare (offset);
}

float V3StartAlignment::copyShare (int offset) const noexcept
{
    if (copyRise == 0)
        return 1.0f;
    return offset < soundFrom ? 0.0f : V3VocoderFrames::fadeBefore (offset - soundFrom, copyRise);
}

void V3StartAlignment::addFrame (const float* analysisWindow, const float* synthesisWindow, int hop) noexcept
{
    // Where the frame plays its sound its window product counts; ahead of that it plays silence,
    // faded in as silenceUpTo fades the sound.
    float* weight = buffers[weightRow];
    const int fade = V3SilentLeadIn::fade;
    const int soundAt = silentFrame ? frameLength + fade : halfFrame + soundFrom;
    for (int i = std::max (soundAt - fade, std::max (shift, 0)); i < std::min (frameLength, frameLength + shift); ++i)
        weight[i] += analysisWindow[i - shift] * synthesisWindow[i] * V3VocoderFrames::fadeBefore (i - soundAt + fade, fade) * copyShare (i - halfFrame);
    float* gain = buffers[gainRow];
    for (int i = 0; i < hop; ++i)
        gain[i] = 1.0f / std::max (weight[i], leastWeight);
    std::memmove (weight, weight + hop, sizeof (float) * static_cast<size_t> (frameLength - hop));
    vectorOps().zeroFloats (weight + frameLength - hop, hop);
}

#include "dsp/stretch/vocoder/transients/V3HeldRegions.h"

#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

void V3HeldRegions::init (int fftSize)
{
    preHit.resize (1, fftSize);
    reset();
}

void V3HeldRegions::choose (bool anyHeld, bool hitHere, const float* history, const float* window, int frameLength, int fftSize,
                            int analysisHop, bool stretching, int hitStart, const float* heldMagnitude, bool swelling)
{
    playing = false;
    gain = 1.0f;
    if (! anyHeld || hitHere)
        approaching = false;
    if (! anyHeld)
        return;
    if (! approaching)
    {
        // The first frame that holds: the held magnitudes are still those of the last steady
        // frame before the hit came into the frames. Their steady regions refresh them while the
        // hit approaches, with what lies ahead of it then.
        approaching = true;
        silenceBefore = 0.0;
        for (int bin = 1; bin < fftSize / 2; ++bin)
            silenceBefore += static_cast<double> (heldMagnitude[bin]) * heldMagnitude[bin];
        silenceBefore *= silenceRatio;
    }
    const int reach = std::min (frameLength / 2, analysisHop);
    cut = std::clamp (hitArrival (history, frameLength, hitStart, reach), 0, reach);
    // In the units of the magnitudes over the bins 1 .. fftSize / 2 - 1: by Parseval the energy of
    // the windowed samples over 2 fftSize.
    double cutWeight = 0.0;
    const double before = cutFrame (history, window, frameLength, fftSize, &cutWeight) / (2.0 * fftSize);
    playing = silenceBefore < before;
    // A note swelling out of silence is no hit that could play early: stretching, the frames
    // play it on up to a hop past their centre.
    if (stretching && swelling && playing)
        cut = reach;

    // The held magnitudes' power per unit of window weight against the input's before the hit.
    double held = 0.0, weight = 0.0;
    for (int bin = 1; bin < fftSize / 2; ++bin)
        held += static_cast<double> (heldMagnitude[bin]) * heldMagnitude[bin];
    for (int i = 0; i < frameLength; ++i)
        weight += static_cast<double> (window[i]) * window[i];
    const double heldPower = held / weight, inputPower = before / std::max (cutWeight, 1.0e-30);
    gain = heldPower > inputPower ? static_cast<float> (std::sqrt (inputPower / heldPower)) : 1.0f;
    if (! playing && inputPower > swellRatio * heldPower)
    {
        playing = true;
        if (stretching)
            cut = 0;
    }
}

void V3HeldRegions::analyse (const float* history, const float* window, int frameLength, CFFT& fft)
{
    const int fftSize = fft.getSize();
    cutFrame (history, window, frameLength, fftSize);
    float* frame = preHit[0];
    fft.forward (frame, frame);
    vectorOps().scale (frame, 1.0f / static_cast<float> (fftSize), fftSize);
}

int V3HeldRegions::hitArrival (const float* history, int frameLength, int hitStart, int reach) noexcept
{
    const int half = frameLength / 2;
    const int start = std::max (hitStart, -half);
    if (start >= reach)
        return start;
    float loudest = 0.0f;
    for (int i = half + start; i < frameLength; ++i)
        loudest = std::max (loudest, std::abs (history[i]));
    const float arrived = silentShare * loudest;
    int at = start;
    while (at < reach && std::abs (history[half + at]) < arrived)
        ++at;
    return at;
}

double V3HeldRegions::cutFrame (const float* history, const float* window, int frameLength, int fftSize, double* weight)
{
    float* frame = preHit[0];
    vectorOps().zeroFloats (frame, fftSize);
    const int half = frameLength / 2;
    double energy = 0.0;
    for (int offset = -half; offset < cut; ++offset)
    {
        const int left = cut - offset;
        const float weighted = window[half + offset] * V3VocoderFrames::fadeBefore (left, cutFade);
        const float value = history[half + offset] * weighted;
        frame[offset >= 0 ? offset : fftSize + offset] = value;
        energy += static_cast<double> (value) * value;
        if (weight != nullptr)
            *weight += static_cast<double> (weighted) * weighted;
    }
    return energy;
}

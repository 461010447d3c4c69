#include "dsp/stretch/vocoder/edges/V3OffsetContinuation.h"

#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void V3OffsetContinuation::init (int channels, int frameLength)
{
    before.resize (channels, frameLength / 2);
    continued.resize (channels, frameLength);
    decayRate.resize (channels, 1);
    decayStart.resize (channels, 1);
    reset();
}

void V3OffsetContinuation::reset() noexcept
{
    active = fresh = false;
    offset = 0;
    stretchedOffset = 0.0;
    period = 1;
}

void V3OffsetContinuation::track (const float* history, int frameLength, int analysisHop, int synthesisStep, double ratio, bool enabled)
{
    fresh = false;
    if (! enabled)
    {
        active = false;
        return;
    }
    const int half = frameLength / 2;
    if (active)
    {
        offset -= analysisHop;
        stretchedOffset -= synthesisStep;
        const int from = std::max (half + offset, 0);
        const bool newSound = std::any_of (history + from, history + frameLength, [] (float x) { return x != 0.0f; });
        // Stretched, the frames go on holding sound from before the offset after its stretched
        // position has left them, so they are cut until the offset has left them too.
        const bool passed = offset <= -half && stretchedOffset <= -half;
        if (! newSound && ! passed)
            return;
        active = false;
    }
    int end = frameLength;
    while (end > 0 && history[end - 1] == 0.0f)
        --end;
    // Sound that ends in the newest hop and digital silence from there to the frame's end: the
    // offset enters the frames once, so the same silence is not found again in later frames.
    if (end == 0 || frameLength - end < minimumSilence || end <= frameLength - analysisHop - minimumSilence
        || ! sustainedBefore (history, end, frameLength))
        return;
    active = fresh = true;
    offset = end - half;
    stretchedOffset = static_cast<double> (offset) * ratio;
    period = choosePeriod (history, end, frameLength);
}

const float* V3OffsetContinuation::frameInput (int channel, const float* history, int frameLength)
{
    if (! active)
        return history;
    const int end = frameLength / 2 + offset;
    float* sound = before[channel];
    if (fresh)
    {
        // Every channel takes its own period before the offset, at its own analysis.
        const int first = end - period;
        const int missing = std::clamp (-first, 0, period);
        std::fill_n (sound, missing, 0.0f);
        std::memcpy (sound + missing, history + first + missing, sizeof (float) * static_cast<size_t> (period - missing));
        // At the level of the sound's last `match` samples (whole periods of a low tone, so that
        // the level does not depend on where they cut it), decaying on as it decayed over the
        // `match` samples before them.
        const int match = std::min (std::max (period, frameLength / 8), end / 2);
        const auto& ops = vectorOps();
        float periodEnergy = 0.0f, lastEnergy = 0.0f, previousEnergy = 0.0f;
        ops.dotProduct (sound, sound, &periodEnergy, period);
        if (match > 0)
        {
            ops.dotProduct (history + end - match, history + end - match, &lastEnergy, match);
            ops.dotProduct (history + end - 2 * match, history + end - 2 * match, &previousEnergy, match);
        }
        if (periodEnergy > 0.0f && lastEnergy > 0.0f)
            ops.scale (sound, std::sqrt (lastEnergy * static_cast<float> (period) / (periodEnergy * static_cast<float> (match))), period);
        const float decay = previousEnergy > lastEnergy ? std::pow (lastEnergy / previousEnergy, 0.5f / static_cast<float> (match)) : 1.0f;
        decayRate[channel][0] = decay;
        decayStart[channel][0] = std::pow (decay, 0.5f * static_cast<float> (match));
    }
    float* input = continued[channel];
    const int kept = std::clamp (end, 0, frameLength);
    std::memcpy (input, history, sizeof (float) * static_cast<size_t> (kept));
    const float decay = decayRate[channel][0];
    float gain = decayStart[channel][0] * std::pow (decay, static_cast<float> (kept - end));
    for (int i = kept; i < frameLength; ++i)
    {
        input[i] = sound[(i - end) % period] * gain;
        gain *= decay;
    }
    return input;
}

bool V3OffsetContinuation::sustainedBefore (const float* history, int end, int frameLength)
{
    const int span = frameLength / 8;
    const int block = span / sustainBlocks;
    if (end < span)
        return false;
    const auto& ops = vectorOps();
    float energy[sustainBlocks] {};
    for (int b = 0; b < sustainBlocks; ++b)
    {
        const float* first = history + end - span + b * block;
        ops.dotProduct (first, first, &energy[b], block);
    }
    return holdsOn (energy);
}

bool V3OffsetContinuation::holdsOn (const float* blockEnergy) noexcept
{
    const auto [quietest, loudest] = std::minmax_element (blockEnergy, blockEnergy + sustainBlocks);
    return *quietest * sustainRatio >= *loudest;
}

int V3OffsetContinuation::soundReach (const float* history, int end, int frameLength)
{
    // The sound before the offset reaches back as far as it stays within `louderRatio` of the
    // level over its last `match` samples: further back lies a hit, or the louder start of a
    // decay, which the continuation would repeat.
    const int match = frameLength / 8;
    const int step = match / 4;
    const auto& ops = vectorOps();
    float last = 0.0f;
    ops.dotProduct (history + end - match, history + end - match, &last, match);
    int reach = match;
    while (end - reach - step >= 0 && reach + step <= frameLength / 2)
    {
        float earlier = 0.0f;
        ops.dotProduct (history + end - reach - step, history + end - reach - step, &earlier, match);
        if (earlier > louderRatio * last)
            break;
        reach += step;
    }
    return reach;
}

int V3OffsetContinuation::choosePeriod (const float* history, int end, int frameLength)
{
    // The last `match` samples against the same length `lag` samples earlier, normalised.
    const int match = frameLength / 8;
    const int shortest = frameLength / 16;
    const int longest = std::min (soundReach (history, end, frameLength), end - match);
    if (longest < shortest)
        return std::clamp (std::max (longest, std::min (end, shortest)), 1, frameLength / 2);
    const auto& ops = vectorOps();
    const float* recent = history + end - match;
    float recentEnergy = 0.0f;
    ops.dotProduct (recent, recent, &recentEnergy, match);
    double earlierEnergy = 0.0;
    for (int i = -shortest; i < match - shortest; ++i)
        earlierEnergy += static_cast<double> (recent[i]) * recent[i];
    int best = shortest;
    double bestScore = -2.0;
    for (int lag = shortest; lag <= longest; ++lag)
    {
        if (lag > shortest)
        {
            // The compared span moves one sample earlier.
            const double entering = recent[-lag], leaving = recent[match - lag];
            earlierEnergy = std::max (earlierEnergy + entering * entering - leaving * leaving, 0.0);
        }
        float product = 0.0f;
        ops.dotProduct (recent, recent - lag, &product, match);
        const double norm = std::sqrt (earlierEnergy * recentEnergy);
        const double score = norm > 0.0 ? product / norm : 0.0;
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

int V3OffsetContinuation::stretchedEnd() const noexcept
{
    return static_cast<int> (std::lround (stretchedOffset));
}

void V3OffsetContinuation::cutFrame (float* frame, int frameLength, int fftSize) const
{
    const int half = frameLength / 2;
    const int end = stretchedEnd();
    for (int s = std::max (end - cutFade, -half); s < half; ++s)
        frame[s >= 0 ? s : fftSize + s] *= s >= end ? 0.0f : V3VocoderFrames::fadeBefore (end - s, cutFade);
}

void V3OffsetContinuation::cut (float* frame, float* sum, int frameLength, int fftSize) const
{
    cutFrame (frame, frameLength, fftSize);
    silenceSum (sum, frameLength, fresh);
}

void V3OffsetContinuation::silenceSum (float* sum, int frameLength, bool fade) const
{
    const int at = frameLength / 2 + stretchedEnd();
    if (fade)
        for (int i = std::max (at - cutFade, 0); i < std::min (at, frameLength); ++i)
            sum[i] *= V3VocoderFrames::fadeBefore (at - i, cutFade);
    for (int i = std::max (at, 0); i < frameLength; ++i)
        sum[i] = 0.0f;
}

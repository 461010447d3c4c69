/*
 * Decides from a frame's input where its sound or hit begins, then lowers in place the part of the
 * synthesised frame ahead of where the stretch puts it. quietenLead runs the chain: soundStart and
 * silenceUpTo deal with digital silence first, then quietLead picks between limitUpTo and
 * silenceBetween for a quiet or stepped-over lead. Nothing is kept between frames. Positions count
 * from the frame's centre, except within quietLead and stepOverLead, which work with indices from
 * the first sample.
 */
#include "dsp/stretch/vocoder/edges/V3SilentLeadIn.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"

#include <algorithm>
#include <cmath>

int V3SilentLeadIn::soundStart (const float* input, int frameLength) noexcept
{
    const int half = frameLength / 2;
    float loudest = 0.0f;
    for (int i = 0; i < frameLength; ++i)
        loudest = std::max (loudest, std::abs (input[i]));
    if (loudest <= 0.0f)
        return half;
    const float quiet = quietShare * loudest;
    int i = 0;
    // Needs no bound: the loudest sample is above zero here and so exceeds its own quiet share.
    while (std::abs (input[i]) <= quiet)
        ++i;
    return i - half;
}

void V3SilentLeadIn::silenceUpTo (float* frame, int frameLength, int fftSize, int end) noexcept
{
    scaleUpTo (frame, frameLength, fftSize, end, 0.0f);
}

V3SilentLeadIn::QuietLead V3SilentLeadIn::quietLead (const float* input, const float* window, int frameLength) noexcept
{
    int peakAt = 0;
    for (int i = 1; i < frameLength; ++i)
        if (std::abs (input[i]) > std::abs (input[peakAt]))
            peakAt = i;
    const float loud = loudShare * std::abs (input[peakAt]);
    int first = 0;
    // The bound matters for an all-zero frame, where loud is 0 and no sample exceeds it: first
    // ends at frameLength, which gives a loudStart of half.
    while (first < frameLength && std::abs (input[first]) <= loud)
        ++first;
    const bool quick = peakAt - first <= frameLength / riseDivisor;
    if (! quick)
        first = stepOverLead (input, frameLength, std::abs (input[peakAt]));
    // -half is never past soundStart's result, so quietenLead leaves such a frame's lead alone.
    if (first < 0)
        return { -frameLength / 2, 0.0f, false };
    float peak = 0.0f;
    for (int i = 0; i < first - fade; ++i)
        peak = std::max (peak, std::abs (input[i] * window[i]));
    return { first - frameLength / 2, peak, ! quick };
}

int V3SilentLeadIn::stepOverLead (const float* input, int frameLength, float loudest) noexcept
{
    int risen = 0;
    while (std::abs (input[risen]) < riseShare * loudest)
        ++risen;
    // before: the loudest sample more than `fade` samples ahead of the candidate, which may rise
    // over those fade samples.
    int first = std::max (0, risen - frameLength / riseDivisor);
    float before = 0.0f;
    // With a frame of 2048 and risen at 1000, the candidates run from 744 to 1000, and before
    // starts with samples 488 to 711.
    for (int i = std::max (0, risen - 2 * frameLength / riseDivisor); i < first - fade; ++i)
        before = std::max (before, std::abs (input[i]));
    const float loud = loudShare * loudest;
    for (; first <= risen; ++first)
    {
        const float level = std::abs (input[first]);
        if (level > loud && level > stepOverShare * before)
            return first;
        // Takes in the one sample that falls out of the next candidate's fade gap, so before grows
        // without a rescan.
        if (first >= fade)
            before = std::max (before, std::abs (input[first - fade]));
    }
    return -1;
}

void V3SilentLeadIn::limitUpTo (float* frame, int frameLength, int fftSize, int end, float limit) noexcept
{
    const int half = frameLength / 2;
    const int last = std::min (end - fade, half);
    float peak = 0.0f;
    for (int offset = -half; offset < last; ++offset)
        peak = std::max (peak, std::abs (frame[offset >= 0 ? offset : fftSize + offset]));
    // limit is not negative, so peak is above zero in the division.
    if (peak > limit)
        scaleUpTo (frame, frameLength, fftSize, end, limit / peak);
}

void V3SilentLeadIn::quietenLead (float* frame, const float* input, const float* window, int frameLength, int fftSize, double synthesisHop,
                                  int analysisHop) noexcept
{
    const auto stretched = [=] (int offset) { return static_cast<int> (std::lround (offset * synthesisHop / analysisHop)); };
    const int start = soundStart (input, frameLength);
    if (start > -frameLength / 2)
        silenceUpTo (frame, frameLength, fftSize, stretched (start));
    const auto lead = quietLead (input, window, frameLength);
    // The silence already reaches the hit, or there is no hit or no sound.
    if (lead.loudStart <= start)
        return;
    const int end = stretched (lead.loudStart);
    if (! lead.stepOver)
        limitUpTo (frame, frameLength, fftSize, end, lead.peak);
    else if (lead.loudStart > 0 && end > lead.loudStart)
        silenceBetween (frame, frameLength, fftSize, lead.loudStart - fade, end);
}

int V3SilentLeadIn::stepAfter (const float* input, int frameLength, int from) noexcept
{
    const int half = frameLength / 2, span = frameLength / riseDivisor;
    float loudest = 0.0f;
    for (int i = 0; i < frameLength; ++i)
        loudest = std::max (loudest, std::abs (input[i]));
    const float loud = loudShare * loudest;
    // Starting no earlier than span + fade keeps i - span inside the input.
    for (int i = std::max (half + from, span + fade); i < frameLength; ++i)
    {
        const float level = std::abs (input[i]);
        if (level <= loud)
            continue;
        float before = 0.0f;
        // Stops as soon as one earlier sample rules the candidate out.
        for (int j = i - span; j < i - fade && before * stepOverShare < level; ++j)
            before = std::max (before, std::abs (input[j]));
        if (level > stepOverShare * before)
            return i - half;
    }
    return half;
}

void V3SilentLeadIn::silenceBetween (float* frame, int frameLength, int fftSize, int from, int end) noexcept
{
    const int half = frameLength / 2;
    for (int offset = std::max (from - fade, -half); offset < std::min (end, half); ++offset)
    {
        const float out = offset < from ? V3VocoderFrames::fadeBefore (from - offset, fade) : 0.0f;
        // Negative offsets wrap to the buffer's end: -1 is at fftSize - 1. Where the two fades
        // overlap, the larger gain holds.
        frame[offset >= 0 ? offset : fftSize + offset] *= std::max (out, 1.0f - V3VocoderFrames::fadeBefore (end - offset, fade));
    }
}

void V3SilentLeadIn::scaleUpTo (float* frame, int frameLength, int fftSize, int end, float gain) noexcept
{
    const int half = frameLength / 2;
    const int last = std::min (end, half);
    for (int offset = -half; offset < last; ++offset)
    {
        const int left = end - offset;
        // Halfway through the fade, at left = 16, rise is 0.5, so a gain of 0.5 becomes 0.75.
        const float rise = left > fade ? 0.0f : 0.5f - 0.5f * std::cos (pi<float> * static_cast<float> (fade - left) / fade);
        frame[offset >= 0 ? offset : fftSize + offset] *= gain + (1.0f - gain) * rise;
    }
}

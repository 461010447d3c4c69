#include "dsp/stretch/vocoder/V3TransientModel.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <array>
#include <cmath>

int V3TransientModel::placementReach (int frameLength, int analysisHop, float ratio) noexcept
{
    const int placed = static_cast<int> (static_cast<float> (frameLength / table.placedReachShare) / std::max (ratio, 1.0f));
    return std::max (analysisHop, std::min (frameLength / table.foundReachShare, placed));
}

V3TransientModel::Hit V3TransientModel::findHit (float* windowedFrame, const float* input, int frameLength, int fftSize) noexcept
{
    const auto& ops = vectorOps();
    ops.absolute (windowedFrame, fftSize);
    float peak = 0.0f;
    int index = 0;
    ops.maxWithIndex (windowedFrame, &peak, &index, fftSize);
    Hit hit;
    hit.loudest = hit.start = index < fftSize / 2 ? index : index - fftSize;

    // Steps on a grid from the frame's first sample. The candidates run from attackReach before
    // the loudest sample's step to that step; a rise that began before them may be followed back
    // by up to a hold's length, and every step measured has a hold before it inside the frame.
    const int half = frameLength / 2;
    const int step = table.envelopeStep;
    const int holdSteps = table.holdLength / step;
    const int last = (hit.loudest + half) / step;
    const int first = std::max (last - table.attackReach / step, holdSteps);
    if (first > last)
        return hit;
    const int base = std::max (first - 2 * holdSteps, 0);
    const int count = last + 1 - base;

    std::array<float, maxEnvelopeSteps> envelope {};
    float loudest = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        const float* x = input + (base + k) * step;
        float level = 0.0f;
        for (int i = 0; i < step; ++i)
            level = std::max (level, std::abs (x[i]));
        envelope[static_cast<size_t> (k)] = level;
        loudest = std::max (loudest, level);
    }
    if (loudest <= 0.0f)
        return hit;

    const float quiet = table.quietShare * loudest;
    const auto held = [&envelope] (int k) { return *std::max_element (envelope.begin() + k - holdSteps, envelope.begin() + k); };
    const auto rise = [&envelope, &held, quiet] (int k) { return envelope[static_cast<size_t> (k)] / (held (k) + quiet); };
    float steepest = table.attackRise;
    int startStep = -1;
    for (int k = first - base; k < count; ++k)
        if (const float r = rise (k); r > steepest)
        {
            steepest = r;
            startStep = k;
        }
    if (startStep < 0)
        return hit;
    while (startStep > holdSteps && rise (startStep - 1) > table.attackRise)
        --startStep;
    // Within its step the hit starts at the first sample louder than anything the hold before it saw.
    const float before = held (startStep);
    const float* x = input + (base + startStep) * step;
    int offset = 0;
    while (offset < step - 1 && std::abs (x[offset]) <= before)
        ++offset;
    hit.start = (base + startStep) * step + offset - half;
    hit.rises = true;
    return hit;
}

#include "dsp/stretch/vocoder/transients/V3TransientModel.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

int V3TransientModel::placementReach (int frameLength, int analysisHop, float ratio) noexcept
{
    const int placed = static_cast<int> (static_cast<float> (frameLength / table.placedReachShare) / std::max (ratio, 1.0f));
    return std::max (analysisHop, placed);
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
    // by up to a hold's length, and every step measured has a hold (and a ramp) before it inside
    // the frame.
    const int half = frameLength / 2;
    const int step = table.envelopeStep;
    const int holdSteps = table.holdLength / step;
    const int rampSteps = table.rampLength / step;
    const int last = (hit.loudest + half) / step;
    const int first = std::max (last - table.attackReach / step, holdSteps);
    if (first > last)
        return hit;
    const int base = std::max (first - 2 * holdSteps - rampSteps, 0);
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

    // The start of the steepest rise by attackRise of a step over the hold that ends `lag` steps
    // before it, in samples from the frame's centre.
    const float quiet = table.quietShare * loudest;
    const float hitLoudest = std::abs (input[half + hit.loudest]);
    const float swift = table.swiftShare * hitLoudest;
    const float stroke = table.strokeShare * hitLoudest;
    const auto riseStart = [&] (int lag, int reach) -> std::optional<int> {
        const auto held = [&envelope, lag] (int k) {
            return *std::max_element (envelope.begin() + k - lag - holdSteps, envelope.begin() + k - lag);
        };
        // With a reach, a step above its hold rises by the loudest of the steps it begins, when
        // they reach swiftShare of the hit's loudest sample.
        const auto rise = [&envelope, &held, quiet, reach, count, swift] (int k) {
            const float before = held (k);
            const float now = envelope[static_cast<size_t> (k)];
            if (reach == 0 || now <= before)
                return now / (before + quiet);
            const float reached = *std::max_element (envelope.begin() + k, envelope.begin() + std::min (k + reach, count));
            return reached < swift ? 0.0f : reached / (before + quiet);
        };
        float steepest = table.attackRise;
        int startStep = -1;
        const int lowest = std::max (first, holdSteps + lag) - base;
        for (int k = lowest; k < count; ++k)
            if (const float r = rise (k); r > steepest)
            {
                steepest = r;
                startStep = k;
            }
        if (startStep < 0)
            return std::nullopt;
        // Before a step's own steep rise, an earlier stroke of the same hit: a step above its hold
        // whose steps rise by attackRise over it, up to a stroke's level, with the sound above that
        // hold all the way up to the steepest rise. A rise over a ramp or a build is the hit's
        // own first stroke already.
        if (lag == 0 && reach == 0)
        {
            float between = std::numeric_limits<float>::max();
            int earliest = startStep;
            for (int k = startStep - 1; k >= lowest; --k)
            {
                const float before = held (k);
                const float now = envelope[static_cast<size_t> (k)];
                const float reached = *std::max_element (envelope.begin() + k, envelope.begin() + std::min (k + rampSteps, startStep));
                if (between > before && now > before && reached > table.attackRise * (before + quiet) && reached >= stroke)
                    earliest = k;
                between = std::min (between, now);
            }
            startStep = earliest;
        }
        while (startStep > holdSteps + lag && rise (startStep - 1) > table.attackRise)
            --startStep;
        // Within its step the hit starts at the first sample louder than anything the hold before it saw.
        const float before = held (startStep);
        const float* x = input + (base + startStep) * step;
        int offset = 0;
        while (offset < step - 1 && std::abs (x[offset]) <= before)
            ++offset;
        return (base + startStep) * step + offset - half;
    };
    // Whether the first buildSpan samples from `at` are buildRise more powerful than the
    // buildContext samples before them.
    const auto powerRises = [input, half] (int at) {
        const float* from = input + half + at;
        const int after = std::min (table.buildSpan, half - at);
        const int before = std::min (table.buildContext, half + at);
        if (before <= 0 || after <= 0)
            return false;
        double power = 0.0, context = 0.0;
        for (int i = 0; i < after; ++i)
            power += static_cast<double> (from[i]) * from[i];
        for (int i = 1; i <= before; ++i)
            context += static_cast<double> (from[-i]) * from[-i];
        return power / after >= table.buildRise * context / before;
    };
    auto start = riseStart (0, 0);
    if (! start)
        if (const auto steep = riseStart (0, rampSteps); steep && powerRises (*steep))
            start = steep;
    if (start)
    {
        hit.start = *start;
        hit.rises = true;
        return hit;
    }
    if (const auto build = riseStart (rampSteps, 0); build && powerRises (*build))
    {
        hit.builds = true;
        hit.buildStart = *build;
    }
    return hit;
}

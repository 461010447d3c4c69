#include "dsp/stretch/vocoder/V3TransientModel.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>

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

    // The steepest rise of the mean power over riseWindow samples against the riseContext samples
    // before them, over the candidates that leave both spans inside the frame.
    const int half = frameLength / 2;
    const int window = table.riseWindow, context = table.riseContext;
    const int first = std::max (hit.loudest - table.attackReach, context - half);
    const int last = std::min (hit.loudest, half - window);
    if (first > last)
        return hit;
    const float* x = input + half;
    const auto power = [x] (int from, int to) {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double> (x[i]) * x[i];
        return sum;
    };
    const double loud = power (last, last + window);
    if (loud <= 0.0)
        return hit;
    const double quiet = table.quietShare * loud / window;
    double after = power (first, first + window), before = power (first - context, first);
    double steepest = table.attackRise;
    for (int start = first;; ++start)
    {
        const double rise = (after / window) / (std::max (before, 0.0) / context + quiet);
        if (rise > steepest)
        {
            steepest = rise;
            hit.start = start;
        }
        if (start == last)
            break;
        after += static_cast<double> (x[start + window]) * x[start + window] - static_cast<double> (x[start]) * x[start];
        before += static_cast<double> (x[start]) * x[start] - static_cast<double> (x[start - context]) * x[start - context];
    }
    return hit;
}

/*
 * Peaks are found in four steps: each bin's phase advance becomes a frequency estimate in bins,
 * crossings of those estimates give candidates, magnitudes thin the candidates out, and every bin
 * is assigned to a peak. The region map doubles as storage for the estimates until mapRegions
 * overwrites them, so the steps depend on their order. measurePhaseAdvance supplies the advances
 * and needs the table from fillBinPhaseAdvance for the same FFT size and hop.
 */
#include "dsp/stretch/vocoder/SpectralPeakPicker.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
bool keepsItsPeak (const HrbTransientState_t* previousState, int bin)
{
    if (previousState == nullptr)
        return false;
    const auto state = previousState[bin];
    return state == HrbTransientState_t::onset || state == HrbTransientState_t::protect;
}

/** True when the estimate lies strictly nearer to bin `own` than to bin `other`. */
bool nearer (int estimate, int own, long long other)
{
    return std::llabs (static_cast<long long> (estimate) - own) < std::llabs (static_cast<long long> (estimate) - other);
}
} // namespace

int SpectralPeakPicker::findPeaks (const Frame& frame, int* regionMap, int* candidates, int* peaks)
{
    if (frame.binCount < 2)
        return 0;
    estimateFrequencies (frame, regionMap);
    const int candidateCount = findCandidates (frame, regionMap, candidates);
    const int peakCount = selectPeaks (frame, regionMap, candidates, candidateCount, peaks);
    mapRegions (frame.binCount, regionMap, peaks, peakCount);
    return peakCount;
}

int SpectralPeakPicker::everyBinIsAPeak (int binCount, int* regionMap, int* peaks)
{
    for (int bin = 0; bin < binCount; ++bin)
    {
        regionMap[bin] = bin;
        peaks[bin] = bin;
    }
    return std::max (binCount, 0);
}

void SpectralPeakPicker::fillBinPhaseAdvance (float* binAdvance, int fftSize, int analysisHop)
{
    const double step = twoPi<double> * analysisHop / fftSize;
    for (int k = 0; k <= fftSize / 2; ++k)
        binAdvance[k] = static_cast<float> (k * step);
}

void SpectralPeakPicker::measurePhaseAdvance (float* advance, const float* phase, const float* previousPhase,
                                              const float* binAdvance, int bins)
{
    const auto& ops = vectorOps();
    std::memcpy (advance, phase, sizeof (float) * static_cast<size_t> (bins));
    // Only the deviation from the bin's own advance is wrapped, then that advance is added back.
    // With F = 4096 and hop 512, bin 8 advances by 2 pi; a phase difference of 0.3 deviates by
    // -5.98, wraps to 0.3 and gives 6.58.
    ops.subtract (advance, previousPhase, bins);
    ops.subtract (advance, binAdvance, bins);
    ops.wrapPhase (advance, advance, bins);
    ops.add (advance, binAdvance, bins);
    advance[0] = 0.0f;
}

void SpectralPeakPicker::estimateFrequencies (const Frame& frame, int* estimate)
{
    const int topBin = frame.fftSize / 2 - 1;
    // This inverts the bin advance: with F = 4096 and hop 512 a radian is worth 1.27 bins, so an
    // advance of 6.58 gives 8.38, rounded to bin 8.
    const double binsPerRadian = frame.fftSize / (twoPi<double> * frame.analysisHop);
    for (int bin = 0; bin < frame.binCount; ++bin)
    {
        const double e = std::floor (frame.phaseAdvance[bin] * binsPerRadian + 0.5);
        if (! (e >= 1.0)) // also catches a NaN advance
            estimate[bin] = bin;
        else if (e > topBin)
            estimate[bin] = topBin;
        else
            estimate[bin] = static_cast<int> (e);
    }
}

int SpectralPeakPicker::findCandidates (const Frame& frame, const int* estimate, int* candidates)
{
    const int lowBins = std::max (frame.fftSize / 256, 2);
    int count = 0;
    // Bin 1 is a candidate whenever there are two bins or more, and selectPeaks keeps it because
    // it lies below F/64. That is why the peak list is not empty.
    for (int bin = 1; bin < std::min (lowBins, frame.binCount); ++bin)
        candidates[count++] = bin;
    for (int bin = lowBins; bin < frame.binCount; ++bin)
    {
        // The estimate is above the index at the bin before and at or below it here. If bins 19,
        // 20 and 21 all estimate 20, only bin 20 passes.
        const bool crossing = estimate[bin] - bin < 1 && estimate[bin - 1] - (bin - 1) > 0;
        if (crossing || keepsItsPeak (frame.previousState, bin))
            candidates[count++] = bin;
    }
    return count;
}

int SpectralPeakPicker::selectPeaks (const Frame& frame, const int* estimate, const int* candidates,
                                     int candidateCount, int* peaks)
{
    const int fftSize = frame.fftSize;
    const int binCount = frame.binCount;
    const float* magnitude = frame.magnitude;
    int peakCount = 0;

    // The lowest candidates are all kept: below F/64 regions are too narrow to compete.
    int next = 0;
    // The cursor next carries through all three ranges, which works because candidates are in
    // ascending order. For F = 4096 the ranges meet at bins 64 and 512.
    while (next < candidateCount && candidates[next] < fftSize / 64)
        peaks[peakCount++] = candidates[next++];

    // Up to F/8 a candidate must stand at least as high as both edges of its region.
    const int regionLimit = std::min (fftSize / 8, binCount);
    if (next < candidateCount && candidates[next] < regionLimit)
    {
        const long long below = next > 0 ? candidates[next - 1] : LLONG_MIN / 2;
        int bin = std::max (candidates[next], 1);
        // Walks down from the first candidate of this range while the bins point to it rather than
        // to the candidate below; the left edge is the last bin that still did. Later regions need
        // no such walk, since each starts right after the right edge of the one before.
        while (bin > 1 && nearer (estimate[bin], candidates[next], below))
            --bin;
        int leftEdge = bin + 1;

        const int walkLimit = std::min (fftSize / 2 - 1, binCount - 2);
        while (next < candidateCount)
        {
            const int candidate = candidates[next];
            const long long above = next + 1 < candidateCount ? candidates[next + 1] : LLONG_MAX / 2;
            int walk = std::max (candidate, 1);
            while (walk < walkLimit && nearer (estimate[walk], candidate, above))
                ++walk;
            const int rightEdge = std::max (std::min (walk - 1, binCount - 2), 0);
            const int peak = std::max (candidate, 1);
            // Ties pass, so a flat region keeps its peak. The clamps keep both edges inside the
            // analysed bins.
            if (magnitude[peak] >= magnitude[std::min (leftEdge, binCount - 1)] && magnitude[peak] >= magnitude[rightEdge])
                peaks[peakCount++] = peak;
            leftEdge = rightEdge + 1;
            ++next;
            // The neighbour above may already belong to the next range. It bounds this region, but
            // is itself judged by the rule below.
            if (above >= regionLimit)
                break;
        }
    }

    // Above: a candidate is kept when neither neighbouring candidate is higher.
    for (; next < candidateCount; ++next)
    {
        const int candidate = candidates[next];
        // The comparison is with neighbouring candidates, including those that were not kept as
        // peaks.
        const bool notBelowPrevious = next == 0 || magnitude[candidate] >= magnitude[candidates[next - 1]];
        const bool notBelowNext = next + 1 == candidateCount || magnitude[candidate] >= magnitude[candidates[next + 1]];
        if ((notBelowPrevious && notBelowNext) || keepsItsPeak (frame.previousState, candidate))
            peaks[peakCount++] = candidate;
    }

    // The top bin always closes the list, so that every bin up to it has a peak to belong to. It
    // is added rather than put in the place of the last peak: in a sparse spectrum that peak is
    // a real partial, whose bins would otherwise follow the rotation of a distant peak.
    if (peakCount > 0 && peaks[peakCount - 1] < binCount - 1)
        peaks[peakCount++] = binCount - 1;
    return peakCount;
}

void SpectralPeakPicker::mapRegions (int binCount, int* estimateThenRegion, const int* peaks, int peakCount)
{
    if (peakCount == 0)
        return;
    int m = 1;
    for (int bin = 0; bin < binCount; ++bin)
    {
        const int estimate = estimateThenRegion[bin];
        // m - 1 is the index of the current peak. Moving on needs a strictly shorter distance, so
        // between peaks 20 and 30 an estimate of 25 stays with 20 and 26 goes to 30.
        while (m < peakCount && std::abs (estimate - peaks[m - 1]) > std::abs (estimate - peaks[m]))
            ++m;
        estimateThenRegion[bin] = peaks[std::min (m, peakCount) - 1];
        // Estimates need not rise from bin to bin, so the search for the next bin starts one peak
        // lower.
        m = std::max (m - 1, 1);
    }
}

#pragma once

#include "dsp/stretch/vocoder/transients/HrbTransientState.h"

/** Peak picking with regions of influence, shared by the phase vocoders.

    Every bin estimates the frequency it really carries from its measured phase advance; a peak is
    a bin where those estimates cross from above to below the bin index (the bins around a
    sinusoid all point at it). Each bin is then governed by the peak nearest to its estimate, and
    the synthesis gives every bin of a region the phase rotation of its peak.

    Stateless; the caller owns every array, so picking allocates nothing. */
class SpectralPeakPicker
{
public:
    struct Frame
    {
        const float* phaseAdvance = nullptr; // per bin: measured phase advance per analysis hop
        const float* magnitude = nullptr; // per bin
        int fftSize = 0; // F, a power of two of at least 2048
        int binCount = 0; // bins analysed, at most F / 2
        int analysisHop = 0;
        /** Optional, per bin: the state of the bin's region in the previous frame. Bins whose
            region was an onset or protected stay peaks. */
        const HrbTransientState_t* previousState = nullptr;
    };

    /** Fills peaks (ascending bins) and regionMap (per bin below binCount: the bin of the peak
        that governs it) and returns the peak count. candidates is scratch. Each array holds
        fftSize / 2 ints. 0 peaks only when binCount is below 2. */
    static int findPeaks (const Frame& frame, int* regionMap, int* candidates, int* peaks);

    /** Transient mode: every bin below binCount is a peak that governs itself. */
    static int everyBinIsAPeak (int binCount, int* regionMap, int* peaks);

    /** binAdvance[k] = k 2 pi analysisHop / fftSize for k = 0 .. fftSize / 2: the phase a bin's
        own frequency advances by over one hop. */
    static void fillBinPhaseAdvance (float* binAdvance, int fftSize, int analysisHop);

    /** The measured advance of the first `bins` bins: phase - previousPhase unwrapped to within pi
        of the bin's own advance; bin 0 (DC) gets 0. Never allocates. */
    static void measurePhaseAdvance (float* advance, const float* phase, const float* previousPhase, const float* binAdvance,
                                     int bins);

private:
    static void estimateFrequencies (const Frame& frame, int* estimate);
    static int findCandidates (const Frame& frame, const int* estimate, int* candidates);
    static int selectPeaks (const Frame& frame, const int* estimate, const int* candidates, int candidateCount,
                            int* peaks);
    static void mapRegions (int binCount, int* estimateThenRegion, const int* peaks, int peakCount);
};

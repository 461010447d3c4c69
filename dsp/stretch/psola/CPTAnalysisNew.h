#pragma once

#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/psola/PitchTrackResult.h"

#include <vector>

/** Estimates the fundamental frequency and voicing of one frame at 11025 Hz from the
    autocorrelation of its peak spectrum: the harmonic product of that autocorrelation gives the
    estimate, a harmonic sum checks it an octave down, and the share of spectral magnitude at the
    estimate's harmonics gives the voicing. Keeps a short history of voiced estimates, which
    steadies the octave choice and holds the estimate through unvoiced frames.

    Everything is allocated by the constructor; analyse and reset never allocate. */
class CPTAnalysisNew
{
public:
    static constexpr int historyLength = 10;

    /** Throws std::bad_alloc when memory is exhausted; isReady tells whether the FFT was made. */
    CPTAnalysisNew (int rate, int fftLength, int frameLength);

    bool isReady() const noexcept { return fft.getSize() == fftLength; }

    /** Analyses frameLength samples. */
    void analyse (const float* frame, PitchTrackResult* result);
    /** Forgets the history and the previous level. */
    void reset();

private:
    void buildPeakSpectrum();
    void autocorrelatePeaks();
    int lowestBin() const;
    void harmonicProduct();
    int harmonicSumCandidate();
    float sharpnessAt (int a) const;
    float harmonicity (int a) const;
    float refinedBin (int a) const;
    float binToHz (float bin) const { return bin * static_cast<float> (rate) / static_cast<float> (fftLength); }

    const int rate;
    const int fftLength;
    const int frameLength;
    const int halfLength;
    const int lowLimitBin; // lowest bin of the peak spectrum (25 Hz, at least 6)
    const int peakRegionEnd; // the peak spectrum keeps only local maxima below this bin (200 Hz)
    const int octaveCheckBin;
    const int harmonicSumStart;
    const int harmonicSumEnd; // 4000 Hz
    CFFT fft;
    std::vector<float> window;
    std::vector<float> time; // fftLength
    std::vector<float> magnitude; // halfLength
    std::vector<float> correlation; // fftLength: peak spectrum, then its autocorrelation
    std::vector<float> product; // halfLength
    std::vector<float> harmonicSum; // halfLength

    float historyHz[historyLength] = {};
    int historyBin[historyLength] = {};
    int historyCount = 0;
    float previousLevel = 0;
    float previousEstimateHz = 0; // the previous frame's estimate, voiced or not
    bool previousCorrected = false;
};

/** DspStatus::ok; DspStatus::badArgument for a null out, a rate below 1, an fftLength that is not
    a power of two from 1024 on or a frameLength outside 1 .. fftLength; DspStatus::outOfMemory
    (*out null). */
int createPtAnalysis (CPTAnalysisNew** out, int rate, int fftLength, int frameLength);

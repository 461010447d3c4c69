/*
 * Splits each frame at a bin that moves with the frame's energy, so that the two bands add up to
 * the delayed signal. The high band is built by spectral cutting and overlap-add; the low band is
 * the whole signal minus that high band. The base class calls splitFrame once a full frame is
 * buffered, then emits the first hop of both accumulators and shifts them.
 */
#include "dsp/stretch/splitter/CFFTSplit.h"

#include "dsp/stretch/splitter/BandSplitterFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CFFTSplit::CFFTSplit (int rate, int channelCount, float cutoffHz, int fftLength, int bufferCapacity)
    : SpectralBandSplitter (rate, channelCount, cutoffHz, fftLength, bufferCapacity,
                            std::make_unique<CSpectralEnvelope> (fftLength))
{
}

// Affects frames split from now on; splitBins keeps each channel's last value until then. At 44100
// Hz with L = 2048, 1000 Hz gives floor(46.4) = 46.
void CFFTSplit::setCutoff (float hz)
{
    initialSplitBin = std::clamp (static_cast<int> (std::floor (static_cast<float> (length) * hz / sampleRate)), 0,
                                  length / 2);
}

int CFFTSplit::adaptiveSplitBin()
{
    // Magnitudes for the envelope (pair 0 counts as one bin) and the centroid of the packed
    // indices, weighted by energy.
    float weighted = PsolaLimits::splitBinSumFloor;
    // Both sums start from the same constant, so with a nonzero constant a silent frame gives the
    // quotient 1 instead of 0 / 0.
    float total = PsolaLimits::splitBinSumFloor;
    for (int i = 0; i < length; i += 2)
    {
        const float energy = work[i] * work[i] + work[i + 1] * work[i + 1];
        magnitudes[i / 2] = std::sqrt (energy);
        weighted += static_cast<float> (i) * energy;
        total += energy;
    }
    // Avoids dividing by a zero cutoff below. It must stay after the loop, because warpFormants
    // needs the magnitudes filled there.
    if (initialSplitBin <= 0)
        return 0;
    const auto cutoff = static_cast<float> (initialSplitBin);
    const float bin = std::ceil (cutoff * std::pow (weighted / total / cutoff, PsolaLimits::splitBinExponent));
    return static_cast<int> (std::clamp (bin, 0.0f, cutoff));
}

void CFFTSplit::splitFrame (int channel)
{
    transformFrame (channel);
    const int split = adaptiveSplitBin();
    splitBins[channel] = static_cast<float> (split);

    float* low = firstBand (channel);
    // Without a warp the whole signal is the FIFO's first hop itself, so no inverse transform is
    // needed. Otherwise the spectrum goes through scratch, since overlapAdd destroys its argument
    // and the high band still needs work.
    if (formantFactor == 1.0f)
    {
        std::memcpy (low, fifo (channel), sizeof (float) * static_cast<size_t> (hop));
    }
    else
    {
        warpFormants();
        std::memcpy (scratch, work, sizeof (float) * static_cast<size_t> (length));
        overlapAdd (low, scratch, false);
    }

    float* high = secondBand (channel);
    removeBelow (work, split);
    overlapAdd (high, work, true);
    // Only the first hop of high is complete, with both overlapping frames added, and it is the
    // hop process emits next. Samples flushed to zero in high therefore stay in low and the sum is
    // kept.
    vectorOps().subtract (low, high, hop);
}

int createBandSplitter (CFFTSplit** out, int rate, int channels, float cutoffHz, int fftLength, int capacity)
{
    return makeBandSplitter<CFFTSplit> (out, rate, channels, cutoffHz, fftLength, capacity);
}

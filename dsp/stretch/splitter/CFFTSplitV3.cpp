/*
 * Produces the whole signal and, separately, its part above a fixed split bin; unlike CFFTSplit it
 * subtracts nothing, so the upper part is present in both outputs. The base class supplies
 * framing, transform and warp, and calls splitFrame per channel. Without a formant warp the first
 * band skips the inverse transform by using precomputed weights.
 */
#include "dsp/stretch/splitter/CFFTSplitV3.h"

#include "dsp/stretch/splitter/BandSplitterFactory.h"
#include "dsp/vector/VectorOps.h"

#include <cstring>

CFFTSplitV3::CFFTSplitV3 (int rate, int channelCount, float splitHz, int fftLength, int bufferCapacity)
    : SpectralBandSplitter (rate, channelCount, splitHz, fftLength, bufferCapacity,
                            std::make_unique<CSpectralEnvelopeV3> (fftLength))
{
    const VectorOpTable& ops = vectorOps();
    wholeWeightBuffer.resize (1, length);
    wholeWeights = wholeWeightBuffer[0];
    // Builds L w[j]^2 = sin^2(pi j / L). The factor L stands in for the gain of the unscaled
    // transform pair, so this path weights a frame exactly as overlapAdd does: 0.5 at j = L/4 and
    // 0.5 at 3L/4, which overlap and sum to 1.
    std::memcpy (wholeWeights, window(), sizeof (float) * static_cast<size_t> (length));
    ops.multiply (wholeWeights, window(), length);
    ops.scale (wholeWeights, static_cast<float> (length), length);
}

void CFFTSplitV3::splitFrame (int channel)
{
    const VectorOpTable& ops = vectorOps();
    transformFrame (channel);

    float* whole = firstBand (channel);
    if (formantFactor == 1.0f)
    {
        std::memcpy (scratch, fifo (channel), sizeof (float) * static_cast<size_t> (length));
        ops.multiply (scratch, wholeWeights, length);
        ops.add (whole, scratch, length);
    }
    else
    {
        // warpFormants reads the magnitudes array but does not fill it, so this has to come first.
        ops.magnitude (magnitudes, work, length / 2);
        warpFormants();
        std::memcpy (scratch, work, sizeof (float) * static_cast<size_t> (length));
        overlapAdd (whole, scratch, false);
    }

    splitBins[channel] = static_cast<float> (initialSplitBin);
    removeBelow (work, initialSplitBin);
    overlapAdd (secondBand (channel), work, false);
}

int createBandSplitterV3 (CFFTSplitV3** out, int rate, int channels, float splitHz, int fftLength, int capacity)
{
    return makeBandSplitter<CFFTSplitV3> (out, rate, channels, splitHz, fftLength, capacity);
}

#pragma once

#include "dsp/stretch/splitter/CSpectralEnvelopeV3.h"
#include "dsp/stretch/splitter/SpectralBandSplitter.h"

/** The band splitter of the Pro V3 core: per hop the whole signal (formant-warped when a formant
    factor other than 1 is set) and its part above a fixed split frequency. With formant factor 1 the
    whole signal is the input delayed by L/2. */
class CFFTSplitV3 final : public SpectralBandSplitter
{
public:
    /** Throws std::bad_alloc; see createBandSplitterV3. */
    CFFTSplitV3 (int rate, int channels, float splitHz, int fftLength, int capacity);

    int getFixedSplitBin() const noexcept { return initialSplitBin; }
    /** The envelope's lifter length: twice its order. */
    int getLifterLength() const noexcept { return 2 * getEnvelopeOrder(); }

private:
    void splitFrame (int channel) override;

    CTBuffer<float> wholeWeightBuffer;
    float* wholeWeights = nullptr; // L w[j]^2: the unwarped path's overlap-add weights
};

/** Makes a V3 splitter; results as createBandSplitter. */
int createBandSplitterV3 (CFFTSplitV3** out, int rate, int channels, float splitHz, int fftLength, int capacity);

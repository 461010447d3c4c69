#pragma once

#include "dsp/stretch/splitter/SpectralBandSplitter.h"

/** The band splitter of the Pro engine: each channel is split into a band below an adaptive split
    bin (the low band, for the phase vocoder) and the band above it (the high band, for PSOLA).
    The split bin follows the frame's spectral centroid below the cutoff; with a formant factor other
    than 1 both bands carry the formant-warped signal. Low + high is the input delayed by L/2. */
class CFFTSplit final : public SpectralBandSplitter
{
public:
    /** Throws std::bad_alloc; see createBandSplitter. */
    CFFTSplit (int rate, int channels, float cutoffHz, int fftLength, int capacity);

    /** cutoff bin := floor(L hz / rate), within 0 .. L/2; channels start from it after a reset. */
    void setCutoff (float hz);
    int getCutoffBin() const noexcept { return initialSplitBin; }

private:
    void splitFrame (int channel) override;
    int adaptiveSplitBin();
};

/** Makes a Pro splitter: DspStatus::ok; DspStatus::badSampleRate below 8000 Hz; DspStatus::badChannelCount
    outside 1 .. 48; DspStatus::badArgument for an FFT length that is not a power of two from 16 to
    65536 or a capacity that is negative, below 2L or above 2^22; DspStatus::outOfMemory. *out is null
    on failure. */
int createBandSplitter (CFFTSplit** out, int rate, int channels, float cutoffHz, int fftLength, int capacity);

#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/splitter/CSpectralEnvelope.h"

#include <memory>

/** The short-time FFT frame work shared by the band splitters: per channel an input FIFO and two
    output accumulators (the first and the second band), a sine window applied before the forward
    and after the inverse transform (w[j] = sin(pi j / L) sqrt(1 / L), which with hop L/2 and the
    unscaled transform pair sums to one), the formant warp through the spectral envelope and the
    removal of the bins below a split.

    The FIFOs start with half a frame of zeros, so the bands are the input delayed by L/2 samples.
    Variants decide, per frame and channel, what goes into the two accumulators (splitFrame). */
class SpectralBandSplitter
{
public:
    virtual ~SpectralBandSplitter() = default;

    SpectralBandSplitter (const SpectralBandSplitter&) = delete;
    SpectralBandSplitter& operator= (const SpectralBandSplitter&) = delete;

    /** Appends `frames` frames (plus `addend`) of each channel; a null input appends one hop of
        silence. Then, while a whole frame is buffered, splits it and appends one hop of each band
        to firstOut and secondOut (one array per channel, room for every hop this call yields).
        Returns the frames written to each output, or DspStatus::badArgument (nothing consumed) when
        the input does not fit the FIFO. Allocates nothing. */
    int process (float** in, float** firstOut, float** secondOut, int frames, float addend);

    /** DspStatus::badArgument (the old factor stays) for a factor that is not a positive finite
        number: the warp divides bin positions by it. */
    int setFormantFactor (float factor);
    float getFormantFactor() const noexcept { return formantFactor; }
    /** Order := clamp(order, 16, L/4) (L/4 when that is below 16), given to the envelope; the bins
        below L / order keep their own envelope in the formant warp. */
    void setEnvelopeOrder (int order);
    int getEnvelopeOrder() const noexcept { return envelope->getOrder(); }
    int getHop() const noexcept { return hop; }
    int getFftLength() const noexcept { return length; }
    int getChannels() const noexcept { return channels; }
    /** The bin below which a channel's second band was cut in its last frame. */
    float getSplitBin (int channel) const { return splitBins[channel]; }
    /** Zeroes every buffer, refills the FIFOs with half a frame of zeros, sets every channel's split
        bin to the initial split bin and the formant factor to 1. */
    void reset();

protected:
    /** rate in Hz, split frequency in Hz, FFT length L (a power of two, at least 16), capacity in
        frames per buffer (0: 32 L). Allocates everything; throws std::bad_alloc. */
    SpectralBandSplitter (int rate, int channels, float splitHz, int fftLength, int capacity,
                          std::unique_ptr<CSpectralEnvelope> envelope);

    /** Splits the frame at the front of channel c's FIFO into its two accumulators. */
    virtual void splitFrame (int channel) = 0;

    /** work := FFT(window x the first L samples of channel c's FIFO). */
    void transformFrame (int channel);
    /** The envelope of the magnitudes array, then work := work / envelope, re-shaped by the
        envelope warped by the formant factor (bins below the unwarped count keep their own). */
    void warpFormants();
    /** Zeroes the packed values of `spectrum` below 2 split - q and ramps the next q up from 0
        (q = min(L/64, 16)). */
    void removeBelow (float* spectrum, int splitBin) const;
    /** target += window x inverse FFT of spectrum (the spectrum is overwritten). */
    void overlapAdd (float* target, float* spectrum, bool flushTiny);

    float* fifo (int channel) const { return fifos[channel]; }
    float* firstBand (int channel) const { return firstBands[channel]; }
    float* secondBand (int channel) const { return secondBands[channel]; }
    float* window() const { return frameArrays[windowArray]; }

    float sampleRate;
    float formantFactor = 1.0f;
    float splitBins[PsolaLimits::maxSplitterChannels] {};
    int channels;
    int length;
    int hop;
    int initialSplitBin;
    int unwarpedBins = 0;
    int capacity;
    float* work = nullptr; // L floats: the frame's spectrum
    float* scratch = nullptr; // L floats
    float* magnitudes = nullptr; // 2L floats: the bin magnitudes, the envelope's work space
    float* envelopeValues = nullptr; // L floats
    std::unique_ptr<CSpectralEnvelope> envelope;

private:
    enum FrameArray
    {
        workArray,
        scratchArray,
        envelopeArray,
        windowArray,
        frameArrayCount
    };

    int inputFill = 0;
    CTBuffer<float> fifos; // capacity samples per channel
    CTBuffer<float> firstBands; // L samples per channel
    CTBuffer<float> secondBands; // L samples per channel
    CTBuffer<float> frameArrays; // L floats each, see FrameArray
    CTBuffer<float> magnitudeBuffer;
    CFFT fft;
};

#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/common/CFFT.h"

/** The spectral envelope of one analysis frame as an iterative cepstral upper envelope ("true
    envelope"): the log-magnitude spectrum is smoothed by keeping its low quefrencies, every point of
    the spectrum below the smooth curve is raised to it, and the smoothing is repeated until no point
    of the spectrum lies more than the threshold (PsolaLimits::envelopeThreshold, about 2 dB) above the
    curve, or the pass limit is reached. */
class CSpectralEnvelope
{
public:
    /** An envelope for n-point spectra (n a power of two, at least 8) with order n/16. Throws
        std::bad_alloc when memory or the FFT object cannot be had. */
    explicit CSpectralEnvelope (int n);
    virtual ~CSpectralEnvelope() = default;

    CSpectralEnvelope (const CSpectralEnvelope&) = delete;
    CSpectralEnvelope& operator= (const CSpectralEnvelope&) = delete;

    /** Keeps `order` cepstral coefficients (clamped to 0 .. n/2) under a raised-cosine lifter. */
    void setOrder (int order);
    int getOrder() const noexcept { return order; }
    /** A power of two from 8 to 2^20. */
    static bool isValidSize (int n) noexcept;
    int getSize() const noexcept { return n; }

    /** magnitudes: n/2 bin magnitudes in an array of at least n floats, used as work space.
        envelope: receives n floats in the packed spectrum layout, bin k's value in both elements of
        pair k. Returns the refinement passes run (at most PsolaLimits::maxEnvelopePasses).
        Allocates nothing. */
    int compute (float* magnitudes, float* envelope);

private:
    int n;
    int order = 0;
    float threshold;
    CTBuffer<float> buffers; // the cepstrum, the previous liftered cepstrum, the lifter
    float* cepstrum = nullptr;
    float* previous = nullptr;
    float* lifter = nullptr;
    CFFT fft;
};

/** Makes an envelope of size n: DspStatus::ok, DspStatus::badArgument for a size that is not a power of
    two of at least 8, or DspStatus::outOfMemory; *out null on failure. */
int createSpectralEnvelope (CSpectralEnvelope** out, int n);

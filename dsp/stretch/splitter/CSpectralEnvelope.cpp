/*
 * Fits a smooth curve over the peaks of a magnitude spectrum by repeated cepstral smoothing.
 * setOrder shapes the lifter that decides how much detail survives, and compute applies it pass
 * after pass, working in the caller's magnitudes array and in three buffers owned by the object.
 * Those buffers make compute unsuitable for concurrent calls on one object.
 */
#include "dsp/stretch/splitter/CSpectralEnvelope.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <new>

CSpectralEnvelope::CSpectralEnvelope (int size) : n (size), threshold (PsolaLimits::envelopeThreshold)
{
    buffers.resize (3, n);
    cepstrum = buffers[0];
    previous = buffers[1];
    lifter = buffers[2];
    if (fft.init (n) != DspStatus::ok)
        throw std::bad_alloc();
    // Needs the lifter pointer set above. In a band splitter this default lasts only until the
    // splitter's constructor calls setEnvelopeOrder.
    setOrder (n / 16);
}

void CSpectralEnvelope::setOrder (int newOrder)
{
    order = std::clamp (newOrder, 0, n / 2);
    vectorOps().zeroFloats (lifter, n);
    // The weights fall from 1 towards 0: order 4 gives about 1, 0.81, 0.39 and 0.05. They sit at
    // even indices, the real parts of the packed pairs; the odd ones stay zero. Since order is at
    // most n/2, 2k stays inside the buffer.
    for (int k = 0; k < order; ++k)
    {
        const double c = std::cos (k * pi<double> / (2.0 * order - 1.0));
        lifter[2 * k] = static_cast<float> (c * c);
    }
}

int CSpectralEnvelope::compute (float* magnitudes, float* envelope)
{
    const VectorOpTable& ops = vectorOps();
    float* logSpectrum = magnitudes;
    const int half = n / 2;

    // The log spectrum, mirrored into an even sequence of n values.
    ops.logClamped (logSpectrum, PsolaLimits::envelopeFloor, PsolaLimits::envelopeFloor, half);
    // With n = 8, elements 7, 6 and 5 copy 1, 2 and 3, and element 4 then repeats element 3. This
    // is why the caller's array must hold n floats, not n/2.
    for (int i = 1; i < half; ++i)
        logSpectrum[n - i] = logSpectrum[i];
    logSpectrum[half] = logSpectrum[half - 1];

    ops.zeroFloats (previous, n);
    float excess = 0.0f;
    int passes = 0;
    do
    {
        // Each pass computes previous + lifter x (new cepstrum - previous). As previous starts at
        // zero, the first pass is plain liftering.
        fft.forward (cepstrum, logSpectrum);
        ops.subtract (cepstrum, previous, n);
        ops.multiply (cepstrum, lifter, n);
        ops.add (cepstrum, previous, n);
        std::copy (cepstrum, cepstrum + n, previous);

        fft.inverse (envelope, cepstrum);
        ops.scale (envelope, 1.0f / static_cast<float> (n), n);
        // Raising the spectrum to the curve fills its valleys, so the next pass is drawn towards
        // the peaks. It also means the excess measured below cannot be negative.
        ops.maxElementwise (logSpectrum, envelope, n);

        // The cepstrum is free again: it takes the log spectrum's lead over the envelope.
        std::copy (logSpectrum, logSpectrum + n, cepstrum);
        ops.subtract (cepstrum, envelope, n);
        int at = 0;
        ops.maxWithIndex (cepstrum, &excess, &at, n);
        ++passes;
    } while (excess > threshold && passes < PsolaLimits::maxEnvelopePasses);

    // Bin k's value into both elements of pair k (downwards, so no value is read after it is
    // overwritten), then back from the log domain.
    for (int i = n - 1; i > 0; --i)
        envelope[i] = envelope[i / 2];
    // Exponentials are positive, which matters because warpFormants divides by them.
    ops.exponential (envelope, n);
    return passes;
}

bool CSpectralEnvelope::isValidSize (int n) noexcept
{
    return n >= 8 && n <= (1 << 20) && (n & (n - 1)) == 0;
}

int createSpectralEnvelope (CSpectralEnvelope** out, int n)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (! CSpectralEnvelope::isValidSize (n))
        return DspStatus::badArgument;
    return constructStretchObject<CSpectralEnvelope> (out, n);
}

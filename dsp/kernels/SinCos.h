#pragma once

/** Sine and cosine of floats, float-accurate over the whole float range.

    Arguments up to KernelLimits::sinCosFastPathLimit in magnitude take a fast path: the quadrant
    q = round(x · 2/π), a two-part π/2 reduction and short polynomials, all in double. Larger and
    non-finite arguments take the accurate path, which reduces exactly in double. An infinite
    argument gives NaN for both results and the status KernelStatus::infiniteSinCosInput; a NaN
    gives NaN without a status; −0 gives a sine of −0 and a cosine of 1. */

/** The fast path for one element with |x| ≤ sinCosFastPathLimit. */
void sinCosFastPath (float x, float& sine, float& cosine) noexcept;

/** The accurate path for one element of any value; returns KernelStatus::ok or
    infiniteSinCosInput. */
int sinCosAccuratePath (float x, float& sine, float& cosine) noexcept;

/** Portable validating entry point: sinOut[i] = sin in[i], cosOut[i] = cos in[i] for n elements.
    Returns nullPointer for any null array, badCount for n < 1 (nothing written either way),
    infiniteSinCosInput when an infinity was met (every result written), else ok. The arrays
    may be the same array as in. */
int kernSinCosF32Checked (const float* in, float* sinOut, float* cosOut, int n) noexcept;

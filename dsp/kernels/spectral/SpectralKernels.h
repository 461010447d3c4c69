#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** Kernels on interleaved complex floats (real part first) and the dot product, for the set being
    compiled (only kernel sources include this). They test nothing: n ≥ 1, valid pointers, any
    alignment. Each is one instruction sequence at every set, so the sets agree bit for bit on one
    processor; results built on the processor's estimates may differ between processors. */
namespace VENDRIL_KERNEL_SET
{
/** dst[k] = √(re² + im²) of the n pairs of src, within 4 ulp; dst may be src itself. Groups of
    eight use the reciprocal-square-root estimate and one Newton step, or the exact root for the
    whole group when one of its sums of squares is not above 2^−126, is a NaN or overflows (so an
    overflowing sum always gives +∞). */
void kernMagnitudeC32 (const float* src, float* dst, int n) noexcept;

/** dst[k] = atan2(im, re) of the n pairs of src, within 4e-7 rad, by a degree 7/6 rational
    arctangent on [0, 1]; dst may be src itself. Zeros, infinities and NaNs take fixed values:
    (±0, ±0) and (+∞, finite) give +0, a NaN part gives that NaN with the sign cleared. Clears the
    invalid and underflow flags of the SSE status register on return. */
void kernPhaseC32 (const float* src, float* dst, int n) noexcept;
/** The same phases of elements given as separate arrays of real and imaginary parts. */
void kernPhaseSplitF32 (const float* re, const float* im, float* dst, int n) noexcept;

/** dst[k] = src[k] · dst[k] as complex numbers over m pairs, each part as the plain expression
    (dr·sr − di·si, dr·si + di·sr). */
void kernMulC32 (const float* src, float* dst, int m) noexcept;

/** *out = Σ a[i]·b[i] in single precision, four 4-lane accumulators. */
void kernDotProdF32 (const float* a, const float* b, int n, float* out) noexcept;
} // namespace VENDRIL_KERNEL_SET

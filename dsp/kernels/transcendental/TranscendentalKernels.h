#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** Exponential and natural logarithm of float vectors for the set being compiled (only kernel
    sources include this). They test nothing: n ≥ 1, valid pointers, any alignment. Both run the
    same operations lane for lane at every set (the AVX set eight lanes at a time over the body),
    so the sets agree bit for bit on one processor; results built on the reciprocal estimate may
    differ between processors. */
namespace VENDRIL_KERNEL_SET
{
/** dst[i] = e^src[i] (src and dst the same array or disjoint) by a [3/3] Padé approximant of
    e^r, r = x − k·ln 2, within 5 ulp. x ≤ −87.3365021 gives +0; x > 88.7228394 and +∞ give +∞;
    a positive quiet NaN gives 0x7FC00000, a positive signalling NaN +∞, a negative NaN a NaN.
    Every call ends by clearing the invalid, denormal, divide-by-zero, overflow and underflow
    flags of the SSE status register (precision flag, masks and modes stay). */
void kernExpF32 (const float* src, float* dst, int n) noexcept;

/** Bytes of aligned work area that kernLnF32 needs per element. */
constexpr int lnWorkBytesPerElement = 8;

/** data[i] = ln data[i] in place, within 3 ulp where |ln x| > 1e-3 and 7e-8 absolute nearer to 1,
    with the same bits for every alignment and length (aligned arrays of 32 and more run in blocks
    of eight through the work area, the others in single steps of four).
    work: 16-byte aligned, lnWorkBytesPerElement · n bytes. +0 gives −∞, a negative number or
    −0 the NaN 0xFFC00000, +∞ gives +∞, a positive quiet NaN stays; subnormals are normalised
    first. Returns 0, or the kind of the first zero (lnFlagZero) or negative (lnFlagNegative)
    element in address order. */
int kernLnF32 (float* data, int n, void* work) noexcept;

constexpr int lnFlagZero = 2;
constexpr int lnFlagNegative = 4;
} // namespace VENDRIL_KERNEL_SET

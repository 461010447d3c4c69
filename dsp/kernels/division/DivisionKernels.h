#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** Division and square-root kernels of the set being compiled (only kernel sources include
    this). They test nothing: n ≥ 1, valid pointers, arrays the same or disjoint. */
namespace VENDRIL_KERNEL_SET
{
/** dst[i] = dividend[i] / divisor[i] from the reciprocal estimate refined by 1 + e + e², within
    2 ulp for normal operands. A divisor whose estimate is infinite or not normal (subnormal, infinite or
    beyond 2^126 in magnitude) gets the exact quotient. A divisor equal to ±0 gives ±∞ with the
    dividend's sign, or the set's zero-divisor NaN for a zero or NaN dividend (0x7FBFFFFF at AVX,
    0x7FC00000 at SSE), and makes the result nonzero. At the SSE sets a block or group holding a
    zero divisor is divided exactly lane by lane (a NaN divisor there gives 0x7FC00000); at AVX
    the other lanes keep their estimates. */
int kernDivLoopF32 (const float* divisor, const float* dividend, float* dst, int n) noexcept;

#if ! defined(__AVX__)
/** dst[i] = *value / src[i] by the estimate above, four lanes at a time (a last partial group's
    other lanes hold 1.0); a group holding a zero element is divided exactly lane by lane, with
    the zero-divisor value of the SSE sets. Nonzero when an element was zero. */
int kernConstDivF32 (const float* src, const float* value, float* dst, int n) noexcept;
#endif

/** dst[i] = √src[i]: the reciprocal-square-root estimate and one Newton step, exact roots in the
    head, the tail and every block that holds a zero, negative, infinite, NaN or subnormal input.
    Nonzero when an input compared below zero. Masks the floating-point exceptions for the call
    and restores the caller's masks, rounding, and invalid and divide-by-zero flags. */
int kernSqrtLoopF32 (const float* src, float* dst, int n) noexcept;
} // namespace VENDRIL_KERNEL_SET

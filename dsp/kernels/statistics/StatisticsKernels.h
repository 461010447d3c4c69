#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** Sum, mean and sample standard deviation of float vectors for the set being compiled (only
    kernel sources include this). They test nothing: n ≥ 1 (n ≥ 2 for the standard deviation),
    valid pointers, any address. hint 1 selects the blocked variants (single-precision partial sums
    over fixed blocks, folded into double), any other value widens every element to double. The
    sets differ in their blocks, so their results may differ in the last bits. */
namespace VENDRIL_KERNEL_SET
{
constexpr int blockedSumHint = 1;

/** The blocked sum: AVX folds blocks of 8192, the SSE sets runs of 32768 (kernSumRunF32). */
void kernSumBlockedF32 (const float* v, int n, double* out) noexcept;
/** Every element widened to double before it is added. */
void kernSumDoubleF32 (const float* v, int n, double* out) noexcept;
/** The sum of the variant the hint selects, rounded to float and returned widened to double. */
double kernSumF32 (const float* v, int n, int hint) noexcept;
/** kernSumF32 divided by n in double, rounded to float. */
float kernMeanF32 (const float* v, int n, int hint) noexcept;

/** sqrt((n·Q − S²)/((n − 1)·n)) in double from the sum S and the sum of squares Q, one pass; 0
    when the numerator is not above 0 (a constant vector, an ∞ or NaN element). Writes *out and
    returns it. */
float kernStdDevF32 (const float* v, int n, float* out, int hint) noexcept;

#if ! defined(__AVX__)
/** Two single-precision partial sums (lanes 0 + 2 and 1 + 3 of four accumulators) of count
    elements, 0 ≤ count ≤ 32768; aligned loads when v is on a 16-byte boundary. */
void kernSumRunF32 (const float* v, int count, float partial[2]) noexcept;
/** The sums of the real and of the imaginary parts of n interleaved complex floats by the
    blocked sum over their 2n floats: each head element swaps the two double lanes, so after an
    odd head the runs' partial sums land in swapped lanes, which are swapped back at the end. */
void kernSumBlockedC32 (const float* v, int n, double out[2]) noexcept;
/** The standard deviation with squares in single precision over blocks of 1024. */
void kernStdDevBlockedF32 (const float* v, int n, float* out) noexcept;
/** The standard deviation with every element widened to double. */
void kernStdDevDoubleF32 (const float* v, int n, float* out) noexcept;
#endif
} // namespace VENDRIL_KERNEL_SET

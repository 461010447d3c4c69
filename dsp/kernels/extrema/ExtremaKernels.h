#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** Extremum kernels of the set being compiled (only kernel sources include this). They test
    nothing: valid pointers and the counts each one names. A NaN element never becomes the extremum
    and never hides one; only a vector of NaNs gives a NaN (element 0). */
namespace VENDRIL_KERNEL_SET
{
namespace
{
/** True when x replaces the extremum so far: strictly beyond it, or the extremum so far is a NaN
    (element 0 was one) and x is not. Equal values keep the first occurrence. */
template <bool isMax>
inline bool beyondExtremum (float x, float best)
{
    return (isMax ? x > best : x < best) || (best != best && x == x);
}
} // namespace

#if defined(__AVX__)
/** The maximum (minimum) of v[0..n) and the index of its first occurrence, 8 <= n < 2^24: eight
    lanes with running extrema and their indices held as floats (exact below 2^24), masked head and
    tail, a reduction that prefers the lower index among equal values. */
void kernMaxIndxF32 (const float* v, int n, float* value, int* index) noexcept;
void kernMinIndxF32 (const float* v, int n, float* value, int* index) noexcept;
#else
/** The largest (smallest) non-NaN element of a 16-byte aligned block, n a multiple of 8: an
    element bit for bit, which kernFindFirstF32 then finds. A block without a non-NaN element gives
    −∞ (+∞), which kernFindFirstF32 may not find. */
void kernMaxBlockF32 (const float* block, int n, float* value) noexcept;
void kernMinBlockF32 (const float* block, int n, float* value) noexcept;

/** The index of the first element of the 16-byte aligned block[0..bound) whose bit pattern equals
    *value's, 8 at a time; bound (a multiple of 8) when there is none. */
int kernFindFirstF32 (const float* block, int bound, const float* value) noexcept;
#endif

/** *value = the maximum (minimum) of v[0..n), n ≥ 1, any alignment. */
void kernMaxF32 (const float* v, int n, float* value) noexcept;
void kernMinF32 (const float* v, int n, float* value) noexcept;

/** dst[i] = src[i] where src[i] > dst[i]; on ties and NaNs (either side) dst keeps its value. */
void kernMaxEveryF32 (const float* src, float* dst, int n) noexcept;
} // namespace VENDRIL_KERNEL_SET

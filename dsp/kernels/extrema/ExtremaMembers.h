#pragma once

// Extrema of doubles and 16-bit integers, the element-wise minimum of floats and the 16-bit block
// search; compiled by each kernel set through OtherTypesCommon.h.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace
{
/** True when x replaces the extremum so far: strictly beyond it, or the extremum so far is a NaN
    and x is not. Equal values keep the first occurrence; integers never meet the NaN clause. */
template <bool isMax, typename T>
bool replacesExtremum (T x, T best) noexcept
{
    return (isMax ? x > best : x < best) || (best != best && x == x);
}

/** The index of the extremum's first occurrence in v[0..n), n ≥ 1. A NaN never becomes the
    extremum; only a vector of NaNs gives element 0. */
template <bool isMax, typename T>
int firstExtremumIndex (const T* v, int n) noexcept
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (replacesExtremum<isMax> (v[i], v[best]))
            best = i;
    return best;
}

template <bool isMax, typename T>
void extremumOf (const T* v, int n, T* value) noexcept
{
    *value = v[firstExtremumIndex<isMax> (v, n)];
}

template <bool isMax>
void extremumWithIndexF64 (const double* v, int n, double* value, int* index) noexcept
{
    *index = firstExtremumIndex<isMax> (v, n);
    *value = v[*index];
}

/** The extremum of a block of n 16-bit integers, sign-extended. */
template <bool isMax>
int blockExtremumI16 (const std::int16_t* block, int n) noexcept
{
    return block[firstExtremumIndex<isMax> (block, n)];
}

/** dst[i] = src[i] where src[i] < dst[i]; on ties and NaNs (either side) dst keeps its value. */
void minEveryF32 (const float* src, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (src[i] < dst[i])
            dst[i] = src[i];
}

/** The index of the first element of the 16-byte aligned block[0..bound) equal to value, 16 at a
    time while whole groups remain, then one by one; bound when there is none. The search never
    reads past block[bound − 1], so a value that is absent costs no fault. */
int findFirstI16 (const std::int16_t* block, int bound, std::int16_t value) noexcept
{
    const __m128i pattern = _mm_set1_epi16 (value);
    int i = 0;
    for (; bound - i >= 16; i += 16)
    {
        const __m128i low = _mm_cmpeq_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (block + i)), pattern);
        const __m128i high = _mm_cmpeq_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (block + i + 8)), pattern);
        // Two mask bytes per element: the lowest set bit over two gives the element.
        const auto lanes = static_cast<unsigned> (_mm_movemask_epi8 (low)) | (static_cast<unsigned> (_mm_movemask_epi8 (high)) << 16);
        if (lanes != 0)
            return i + __builtin_ctz (lanes) / 2;
    }
    for (; i < bound; ++i)
        if (block[i] == value)
            return i;
    return bound;
}
} // namespace

#include "dsp/kernels/extrema/ExtremaKernels.h"

#include "dsp/kernels/UnalignedFloat.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// One code for every set (the SSE4, SSE2 and AVX sets include this file); the block kernels only
// for the SSE sets, whose entries search long vectors block by block.
namespace VENDRIL_KERNEL_SET
{
namespace
{
/** _mm_max_ps (x, acc) keeps acc where x is a NaN, so running extrema that start from a non-NaN
    value never take one. */
template <bool isMax>
__m128 extremum (__m128 x, __m128 acc)
{
    return isMax ? _mm_max_ps (x, acc) : _mm_min_ps (x, acc);
}

template <bool isMax>
float reduce (__m128 acc)
{
    acc = extremum<isMax> (_mm_shuffle_ps (acc, acc, _MM_SHUFFLE (1, 0, 3, 2)), acc);
    acc = extremum<isMax> (_mm_shuffle_ps (acc, acc, _MM_SHUFFLE (2, 3, 0, 1)), acc);
    return _mm_cvtss_f32 (acc);
}

template <bool isMax>
void extremumOf (const float* v, int n, float* value)
{
    const UnalignedFloat* u = v;
    // The running extremum starts from the first non-NaN element; none: element 0.
    int first = 0;
    while (first < n && u[first] != u[first])
        ++first;
    if (first == n)
    {
        *value = u[0];
        return;
    }
    const float start = u[first];
    __m128 acc[4] = { _mm_set1_ps (start), _mm_set1_ps (start), _mm_set1_ps (start), _mm_set1_ps (start) };
    int i = first;
    for (; n - i >= 16; i += 16)
        for (int k = 0; k < 4; ++k)
            acc[k] = extremum<isMax> (_mm_loadu_ps (v + i + 4 * k), acc[k]);
    for (; n - i >= 4; i += 4)
        acc[0] = extremum<isMax> (_mm_loadu_ps (v + i), acc[0]);
    float best = reduce<isMax> (extremum<isMax> (extremum<isMax> (acc[0], acc[1]), extremum<isMax> (acc[2], acc[3])));
    for (; i < n; ++i)
        if (beyondExtremum<isMax> (u[i], best))
            best = u[i];
    *value = best;
}

#if ! defined(__AVX__)
template <bool isMax>
void blockExtremum (const float* block, int n, float* value)
{
    // NaN lanes of the first eight start from the value every element beats or equals.
    const __m128 neutral = _mm_set1_ps (isMax ? -HUGE_VALF : HUGE_VALF);
    __m128 acc0 = extremum<isMax> (_mm_load_ps (block), neutral);
    __m128 acc1 = extremum<isMax> (_mm_load_ps (block + 4), neutral);
    for (int i = 8; i < n; i += 8)
    {
        acc0 = extremum<isMax> (_mm_load_ps (block + i), acc0);
        acc1 = extremum<isMax> (_mm_load_ps (block + i + 4), acc1);
    }
    *value = reduce<isMax> (extremum<isMax> (acc0, acc1));
}
#endif
} // namespace

void kernMaxF32 (const float* v, int n, float* value) noexcept
{
    extremumOf<true> (v, n, value);
}

void kernMinF32 (const float* v, int n, float* value) noexcept
{
    extremumOf<false> (v, n, value);
}

void kernMaxEveryF32 (const float* src, float* dst, int n) noexcept
{
    int i = 0;
    // _mm_max_ps (s, d) gives d unless s > d. All sixteen loads come before the stores.
    for (; n - i >= 16; i += 16)
    {
        const __m128 m0 = _mm_max_ps (_mm_loadu_ps (src + i), _mm_loadu_ps (dst + i));
        const __m128 m1 = _mm_max_ps (_mm_loadu_ps (src + i + 4), _mm_loadu_ps (dst + i + 4));
        const __m128 m2 = _mm_max_ps (_mm_loadu_ps (src + i + 8), _mm_loadu_ps (dst + i + 8));
        const __m128 m3 = _mm_max_ps (_mm_loadu_ps (src + i + 12), _mm_loadu_ps (dst + i + 12));
        _mm_storeu_ps (dst + i, m0);
        _mm_storeu_ps (dst + i + 4, m1);
        _mm_storeu_ps (dst + i + 8, m2);
        _mm_storeu_ps (dst + i + 12, m3);
    }
    const UnalignedFloat* s = src;
    UnalignedFloat* d = dst;
    for (; i < n; ++i)
        if (s[i] > d[i])
            d[i] = s[i];
}

#if ! defined(__AVX__)
void kernMaxBlockF32 (const float* block, int n, float* value) noexcept
{
    blockExtremum<true> (block, n, value);
}

void kernMinBlockF32 (const float* block, int n, float* value) noexcept
{
    blockExtremum<false> (block, n, value);
}

int kernFindFirstF32 (const float* block, int bound, const float* value) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, value, sizeof bits);
    const __m128i pattern = _mm_set1_epi32 (bits);
    for (int i = 0; i < bound; i += 8)
    {
        const int low = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (block + i)), pattern)));
        const int high = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (block + i + 4)), pattern)));
        if (const int lanes = low | (high << 4); lanes != 0)
            return i + __builtin_ctz (static_cast<unsigned> (lanes));
    }
    return bound;
}
#endif
} // namespace VENDRIL_KERNEL_SET

#include "dsp/kernels/division/DivisionKernels.h"

#include "dsp/kernels/division/MxcsrGuard.h"

#include <emmintrin.h>

#include <cstdint>

// One code for the SSE sets: SquareRootSse4.cpp and SquareRootSse2.cpp include this file. The SSE4
// set prefetches only in its loops with an unaligned array, the SSE3 and SSE2 sets in all.
namespace VENDRIL_KERNEL_SET
{
namespace
{
#if defined(__SSE4_2__)
constexpr bool prefetchAlignedLoop = false;
#else
constexpr bool prefetchAlignedLoop = true;
#endif
constexpr int blockFloats = 16;
constexpr int prefetchBytes = 96;

std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** One exact root; sqrtss gives the IEEE root without a library call. */
void exactRoot (const float* src, float* dst, int& negative)
{
    const __m128 x = _mm_castsi128_ps (_mm_loadu_si32 (src));
    negative |= _mm_movemask_ps (_mm_cmplt_ss (x, _mm_setzero_ps())) & 1;
    _mm_storeu_si32 (dst, _mm_castps_si128 (_mm_sqrt_ss (x)));
}

__m128 exactRoots (__m128 x, int& negative)
{
    negative |= _mm_movemask_ps (_mm_cmplt_ps (x, _mm_setzero_ps()));
    return _mm_sqrt_ps (x);
}

/** One Newton step on the estimate y of 1/√x: ½·x·y·(3 − x·y²), computed as
    (y·p − 3)·(p·−0.5) with p = x·y. v = p·−0.5 has all exponent bits set exactly when x is zero,
    negative, infinite, NaN or subnormal (the estimate is then ∞ or NaN), which `special` reports. */
__m128 newtonRoot (__m128 x, __m128& special)
{
    const __m128 y = _mm_rsqrt_ps (x);
    const __m128 p = _mm_mul_ps (x, y);
    const __m128 u = _mm_sub_ps (_mm_mul_ps (y, p), _mm_set1_ps (3.0f));
    const __m128 v = _mm_mul_ps (p, _mm_set1_ps (-0.5f));
    const __m128i exponent = _mm_set1_epi32 (0x7F800000);
    special = _mm_or_ps (special, _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (v), exponent), exponent)));
    return _mm_mul_ps (u, v);
}

template <bool sourceAligned, bool destinationAligned, bool prefetch>
int body (const float*& src, float*& dst, int n, int& negative)
{
    for (; n >= blockFloats; n -= blockFloats, src += blockFloats, dst += blockFloats)
    {
        if (prefetch)
            _mm_prefetch (reinterpret_cast<const char*> (src) + prefetchBytes, _MM_HINT_T0);
        __m128 x[4], root[4];
        __m128 special = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            x[k] = sourceAligned ? _mm_load_ps (src + 4 * k) : _mm_loadu_ps (src + 4 * k);
            root[k] = newtonRoot (x[k], special);
        }
        if (_mm_movemask_ps (special) != 0)
            for (int k = 0; k < 4; ++k)
                root[k] = exactRoots (x[k], negative);
        for (int k = 0; k < 4; ++k)
            if (destinationAligned)
                _mm_store_ps (dst + 4 * k, root[k]);
            else
                _mm_storeu_ps (dst + 4 * k, root[k]);
    }
    return n;
}
} // namespace

int kernSqrtLoopF32 (const float* src, float* dst, int n) noexcept
{
    const MxcsrGuard guard;
    int negative = 0;
    for (; n > 0 && (address (dst) & 12) != 0; --n)
        exactRoot (src++, dst++, negative);

    if ((address (dst) & 15) != 0)
        n = body<false, false, true> (src, dst, n, negative);
    else if ((address (src) & 15) != 0)
        n = body<false, true, true> (src, dst, n, negative);
    else
        n = body<true, true, prefetchAlignedLoop> (src, dst, n, negative);

    for (int step = 8; step >= 4; step /= 2)
        if (n >= step)
        {
            for (int k = 0; k < step; k += 4)
                _mm_storeu_ps (dst + k, exactRoots (_mm_loadu_ps (src + k), negative));
            src += step, dst += step, n -= step;
        }
    for (; n > 0; --n)
        exactRoot (src++, dst++, negative);
    return negative;
}
} // namespace VENDRIL_KERNEL_SET

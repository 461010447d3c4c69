#include "dsp/kernels/spectral/SpectralKernels.h"

#include "dsp/kernels/UnalignedFloat.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

// One code for every set: the SSE4, SSE2 and AVX sets include this file.
namespace VENDRIL_KERNEL_SET
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** √s as s·y·(3 − s·y²)/2, y the reciprocal-square-root estimate (relative error ≤ 1.5·2^−12):
    one Newton step leaves about 22 correct bits. */
[[gnu::always_inline]] inline __m128 estimatedRoot (__m128 s)
{
    const __m128 y = _mm_rsqrt_ps (s);
    const __m128 t = _mm_mul_ps (s, y);
    const __m128 u = _mm_mul_ps (y, t);
    return _mm_mul_ps (_mm_mul_ps (t, _mm_set1_ps (-0.5f)), _mm_sub_ps (u, _mm_set1_ps (3.0f)));
}

/** Lanes whose estimate would be wrong: a sum not above 2^−126 (zero: the estimate is ∞, and
    subnormal sums lose their bits), a NaN, or an overflowed sum (its estimate is 0 and ∞·0 a NaN). */
[[gnu::always_inline]] inline __m128 needsExactRoot (__m128 s)
{
    return _mm_or_ps (_mm_cmpngt_ps (s, _mm_set1_ps (FLT_MIN)), _mm_cmpeq_ps (s, _mm_set1_ps (HUGE_VALF)));
}

/** The sums of squares of the four pairs held in lo (pairs 0, 1) and hi (pairs 2, 3). */
[[gnu::always_inline]] inline __m128 sumsOfSquares (__m128 lo, __m128 hi)
{
    const __m128 squaresLo = _mm_mul_ps (lo, lo), squaresHi = _mm_mul_ps (hi, hi);
    return _mm_add_ps (_mm_shuffle_ps (squaresLo, squaresHi, _MM_SHUFFLE (2, 0, 2, 0)),
                       _mm_shuffle_ps (squaresLo, squaresHi, _MM_SHUFFLE (3, 1, 3, 1)));
}

/** Eight magnitudes: all by the estimate, or all exact when one sum asks for it. The sixteen
    source floats are read before anything is stored, so in-place use is safe. */
[[gnu::always_inline]] inline void group (const float* src, float* dst)
{
    const __m128 s0 = sumsOfSquares (_mm_loadu_ps (src), _mm_loadu_ps (src + 4));
    const __m128 s1 = sumsOfSquares (_mm_loadu_ps (src + 8), _mm_loadu_ps (src + 12));
    if (_mm_movemask_ps (_mm_or_ps (needsExactRoot (s0), needsExactRoot (s1))) == 0)
    {
        _mm_storeu_ps (dst, estimatedRoot (s0));
        _mm_storeu_ps (dst + 4, estimatedRoot (s1));
    }
    else
    {
        _mm_storeu_ps (dst, _mm_sqrt_ps (s0));
        _mm_storeu_ps (dst + 4, _mm_sqrt_ps (s1));
    }
}

/** One magnitude: the estimate from 2^−126 up, the exact root below, for a NaN and for ∞. */
void single (const float* src, float* dst)
{
    const UnalignedFloat* from = src;
    const __m128 re = _mm_set_ss (from[0]), im = _mm_set_ss (from[1]);
    const __m128 s = _mm_add_ss (_mm_mul_ss (re, re), _mm_mul_ss (im, im));
    const bool exact = _mm_ucomige_ss (s, _mm_set_ss (FLT_MIN)) == 0 || _mm_ucomieq_ss (s, _mm_set_ss (HUGE_VALF)) != 0;
    UnalignedFloat* to = dst;
    *to = _mm_cvtss_f32 (exact ? _mm_sqrt_ss (s) : estimatedRoot (s));
}
} // namespace

void kernMagnitudeC32 (const float* src, float* dst, int n) noexcept
{
    for (; n > 0 && (address (dst) & 12) != 0; --n, src += 2, ++dst)
        single (src, dst);
    for (; n >= 8; n -= 8, src += 16, dst += 8)
        group (src, dst);
    if (n > 0)
    {
        // The last 1 to 7 pairs, loaded exactly; spare pairs repeat the last one.
        const UnalignedFloat* from = src;
        alignas (16) float pairs[16];
        alignas (16) float results[8];
        for (int k = 0; k < 8; ++k)
        {
            const int pair = k < n ? k : n - 1;
            pairs[2 * k] = from[2 * pair];
            pairs[2 * k + 1] = from[2 * pair + 1];
        }
        group (pairs, results);
        UnalignedFloat* to = dst;
        for (int k = 0; k < n; ++k)
            to[k] = results[k];
    }
}
} // namespace VENDRIL_KERNEL_SET

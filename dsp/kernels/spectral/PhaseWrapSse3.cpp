#include "dsp/kernels/sets/AnalysisEntries.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/kernels/sets/ArgumentCheck.h"

#include <emmintrin.h>
#if defined(__AVX__)
#include <immintrin.h>
#elif defined(__SSE4_1__)
#include <smmintrin.h>
#endif

// The phase wrap and the packed product sum of every set: PhaseWrapSse4.cpp, PhaseWrapSse2.cpp and
// PhaseWrapAvx.cpp include this file; AVX works on eight floats at a time, the SSE sets on four.
// Every set gives the portable level's results bit for bit: the same single-precision operations
// in the same order, with an exact floor.
namespace VENDRIL_KERNEL_SET
{
namespace
{
/** The float nearest 1/(2π), negated: the wrap counts turns downwards. */
constexpr float minusInverseTwoPi = -0.15915494f;

#if defined(__AVX__)
constexpr int width = 8;

/** Lanes of whereSet where mask is set, else of elsewhere. Written with logic operations: GCC turns
    a blend under a comparison mask into a branch per lane. */
__m256 select (__m256 mask, __m256 whereSet, __m256 elsewhere)
{
    return _mm256_or_ps (_mm256_and_ps (mask, whereSet), _mm256_andnot_ps (mask, elsewhere));
}

/** Eight phases into (−π, π] (see wrapFour). */
__m256 wrapEight (__m256 x)
{
    const __m256 piLanes = _mm256_set1_ps (pi<float>), twoPiLanes = _mm256_set1_ps (twoPi<float>);
    const __m256 b = _mm256_add_ps (x, piLanes);
    const __m256 turns = _mm256_floor_ps (_mm256_mul_ps (b, _mm256_set1_ps (minusInverseTwoPi)));
    __m256 w = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (turns, twoPiLanes), b), piLanes);
    w = select (_mm256_cmp_ps (w, piLanes, _CMP_GT_OQ), _mm256_sub_ps (w, twoPiLanes), w);
    return select (_mm256_cmp_ps (w, _mm256_set1_ps (-pi<float>), _CMP_LE_OQ), _mm256_add_ps (w, twoPiLanes), w);
}

void wrapGroup (const float* in, float* out)
{
    _mm256_storeu_ps (out, wrapEight (_mm256_loadu_ps (in)));
}

/** The complex products of four pairs as (re, im, …): (ar·br − ai·bi, ar·bi + ai·br) through
    one alternating subtract-add, each product rounded before the sum. */
__m256 productsOfFourPairs (__m256 a, __m256 b)
{
    const __m256 realParts = _mm256_moveldup_ps (a); // ar, ar
    const __m256 imaginaryParts = _mm256_movehdup_ps (a); // ai, ai
    const __m256 swapped = _mm256_permute_ps (b, _MM_SHUFFLE (2, 3, 0, 1)); // bi, br
    return _mm256_addsub_ps (_mm256_mul_ps (realParts, b), _mm256_mul_ps (imaginaryParts, swapped));
}

void addProductsOfGroup (const float* a, const float* b, float* dst)
{
    _mm256_storeu_ps (dst, _mm256_add_ps (_mm256_loadu_ps (dst), productsOfFourPairs (_mm256_loadu_ps (a), _mm256_loadu_ps (b))));
}
#else
constexpr int width = 4;

/** floor(c) lane by lane, exact for every float: from 2^23 up a float is already an integer. */
__m128 floorOf (__m128 c)
{
#if defined(__SSE4_1__)
    return _mm_floor_ps (c);
#else
    const __m128 magnitude = _mm_and_ps (c, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF)));
    const __m128 small = _mm_cmplt_ps (magnitude, _mm_set1_ps (8388608.0f));
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (c));
    // Truncation moved a negative fraction up by one.
    const __m128 floored = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmplt_ps (c, truncated), _mm_set1_ps (1.0f)));
    return _mm_or_ps (_mm_and_ps (small, floored), _mm_andnot_ps (small, c));
#endif
}

__m128 select (__m128 mask, __m128 whereSet, __m128 elsewhere)
{
    return _mm_or_ps (_mm_and_ps (mask, whereSet), _mm_andnot_ps (mask, elsewhere));
}

/** Four phases into (−π, π]: floor(b · −1/(2π)) · 2π + b + π with b = x + π, then one exact turn
    more where rounding left the result outside. */
__m128 wrapFour (__m128 x)
{
    const __m128 piLanes = _mm_set1_ps (pi<float>), twoPiLanes = _mm_set1_ps (twoPi<float>);
    const __m128 b = _mm_add_ps (x, piLanes);
    const __m128 turns = floorOf (_mm_mul_ps (b, _mm_set1_ps (minusInverseTwoPi)));
    __m128 w = _mm_add_ps (_mm_add_ps (_mm_mul_ps (turns, twoPiLanes), b), piLanes);
    w = select (_mm_cmpgt_ps (w, piLanes), _mm_sub_ps (w, twoPiLanes), w);
    return select (_mm_cmple_ps (w, _mm_set1_ps (-pi<float>)), _mm_add_ps (w, twoPiLanes), w);
}

/** The complex products a · b of two pairs as (re, im, re, im): the real parts ar·br − ai·bi and
    the imaginary parts ar·bi + ai·br, each product rounded before the sum. */
__m128 productsOfTwoPairs (__m128 a, __m128 b)
{
    const __m128 straight = _mm_mul_ps (a, b); // ar·br, ai·bi
    const __m128 crossed = _mm_mul_ps (a, _mm_shuffle_ps (b, b, _MM_SHUFFLE (2, 3, 0, 1))); // ar·bi, ai·br
    const __m128 first = _mm_shuffle_ps (straight, crossed, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 second = _mm_shuffle_ps (straight, crossed, _MM_SHUFFLE (3, 1, 3, 1));
    const __m128 parts = _mm_shuffle_ps (_mm_sub_ps (first, second), _mm_add_ps (first, second), _MM_SHUFFLE (3, 2, 1, 0));
    return _mm_shuffle_ps (parts, parts, _MM_SHUFFLE (3, 1, 2, 0));
}
void wrapGroup (const float* in, float* out)
{
    _mm_storeu_ps (out, wrapFour (_mm_loadu_ps (in)));
}

void addProductsOfGroup (const float* a, const float* b, float* dst)
{
    _mm_storeu_ps (dst, _mm_add_ps (_mm_loadu_ps (dst), productsOfTwoPairs (_mm_loadu_ps (a), _mm_loadu_ps (b))));
}
#endif
} // namespace

int kernWrapPhaseF32Checked (const float* in, float* out, int n) noexcept
{
    if (const int status = checkArguments (in, out, n); status != KernelStatus::ok)
        return status;
    int i = 0;
    for (; i + width <= n; i += width)
        wrapGroup (in + i, out + i);
    if (i < n)
    {
        // The last group is padded.
        float x[width] = {}, wrapped[width];
        for (int k = 0; i + k < n; ++k)
            x[k] = in[i + k];
        wrapGroup (x, wrapped);
        for (int k = 0; i + k < n; ++k)
            out[i + k] = wrapped[k];
    }
    return KernelStatus::ok;
}

int kernAddProductPackedChecked (const float* a, const float* b, float* dst, int pairs) noexcept
{
    if (const int status = checkArguments (a, b, dst, pairs); status != KernelStatus::ok)
        return status;
    // Pair 0 holds two reals; the pairs after it go a group at a time, the rest (an odd last pair
    // among them) one by one.
    dst[0] += a[0] * b[0];
    dst[1] += a[1] * b[1];
    constexpr int pairsPerGroup = width / 2;
    int k = 1;
    for (; k + pairsPerGroup <= pairs; k += pairsPerGroup)
        addProductsOfGroup (a + 2 * k, b + 2 * k, dst + 2 * k);
    for (; k < pairs; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] += ar * br - ai * bi;
        dst[2 * k + 1] += ar * bi + ai * br;
    }
    return KernelStatus::ok;
}
} // namespace VENDRIL_KERNEL_SET

/*
 * Computes square roots of a float array with AVX and reports whether an input was negative.
 * Single exact roots bring dst to a 32-byte boundary, blocks of 32 use a refined estimate, and
 * ever shorter exact steps finish the rest. The estimate path tests no signs itself: a negative
 * input makes its lane special, and the exact redo of that block then records it.
 */
#include "dsp/kernels/division/DivisionKernels.h"

#include "dsp/kernels/division/MxcsrGuard.h"

#include <immintrin.h>

#include <cstdint>

namespace kernAvx
{
namespace
{
constexpr int blockFloats = 32;

std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

void exactRoot (const float* src, float* dst, int& negative)
{
    const __m128 x = _mm_castsi128_ps (_mm_loadu_si32 (src));
    // The ordered comparison is false for NaN and −0, so neither counts as negative.
    negative |= _mm_movemask_ps (_mm_cmplt_ss (x, _mm_setzero_ps())) & 1;
    _mm_storeu_si32 (dst, _mm_castps_si128 (_mm_sqrt_ss (x)));
}

__m256 exactRoots (__m256 x, int& negative)
{
    negative |= _mm256_movemask_ps (_mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_LT_OQ));
    return _mm256_sqrt_ps (x);
}

/** The Newton step of the SSE sets' newtonRoot on eight lanes (same special-lane rule). */
__m256 newtonRoot (__m256 x, __m256& special)
{
    const __m256 y = _mm256_rsqrt_ps (x);
    const __m256 p = _mm256_mul_ps (x, y);
    // For x = 4 and an estimate of 0.5, p = 2, u = 1 - 3 = -2 and v = -1, so u·v = 2.
    const __m256 u = _mm256_sub_ps (_mm256_mul_ps (y, p), _mm256_set1_ps (3.0f));
    const __m256 v = _mm256_mul_ps (p, _mm256_set1_ps (-0.5f));
    const __m256 exponent = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7F800000));
    // No 256-bit integer compare in AVX: exponent bits all set ⇔ (v & exp) == exp as floats,
    // and the masked value is then +∞, which compares equal to itself.
    special = _mm256_or_ps (special, _mm256_cmp_ps (_mm256_and_ps (v, exponent), exponent, _CMP_EQ_OQ));
    return _mm256_mul_ps (u, v);
}
} // namespace

int kernSqrtLoopF32 (const float* src, float* dst, int n) noexcept
{
    // Must precede the first root: a zero input makes the estimate path compute 0·∞, an invalid
    // operation that would trap if the caller had unmasked it.
    const MxcsrGuard guard;
    int negative = 0;
    // At most 7 steps; a dst ending in 0x14 takes 3. The mask ignores the two lowest bits, so the
    // loop also ends for a dst off a 4-byte boundary.
    for (; n > 0 && (address (dst) & 28) != 0; --n)
        exactRoot (src++, dst++, negative);

    for (; n >= blockFloats; n -= blockFloats, src += blockFloats, dst += blockFloats)
    {
        // All 32 inputs are held here before anything is stored, so the exact redo still has them
        // when src and dst are the same array.
        __m256 x[4], root[4];
        __m256 special = _mm256_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            x[k] = _mm256_loadu_ps (src + 8 * k);
            root[k] = newtonRoot (x[k], special);
        }
        if (_mm256_movemask_ps (special) != 0)
            for (int k = 0; k < 4; ++k)
                root[k] = exactRoots (x[k], negative);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_ps (dst + 8 * k, root[k]);
    }
    // Up to 31 elements remain, and 31 splits into 16, 8, 4 and three single roots.
    for (int step = 16; step >= 8; step /= 2)
        if (n >= step)
        {
            for (int k = 0; k < step; k += 8)
                _mm256_storeu_ps (dst + k, exactRoots (_mm256_loadu_ps (src + k), negative));
            src += step, dst += step, n -= step;
        }
    if (n >= 4)
    {
        const __m128 x = _mm_loadu_ps (src);
        negative |= _mm_movemask_ps (_mm_cmplt_ps (x, _mm_setzero_ps()));
        _mm_storeu_ps (dst, _mm_sqrt_ps (x));
        src += 4, dst += 4, n -= 4;
    }
    for (; n > 0; --n)
        exactRoot (src++, dst++, negative);
    return negative;
}
} // namespace kernAvx

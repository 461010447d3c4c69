#include "dsp/kernels/spectral/SpectralKernels.h"

#include "dsp/kernels/UnalignedFloat.h"

#include <emmintrin.h>
#if defined(__SSE3__)
#include <pmmintrin.h>
#endif
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstdint>

// One code for every set: the SSE4, SSE2 and AVX sets include this file. The dot product of the
// SSE4 and AVX sets joins misaligned loads by byte shifts (SSSE3); the SSE3 and SSE2 sets load them
// unaligned.
namespace VENDRIL_KERNEL_SET
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** Two complex products s·d: s times d's real parts in both lanes of a pair, plus s with its parts
    swapped times d's imaginary parts, subtracted in the real lanes and added in the imaginary
    ones (without SSE3 both ways are taken and the lanes picked, so NaNs keep the same bits). */
[[gnu::always_inline]] inline __m128 complexProducts (__m128 s, __m128 d)
{
    const __m128 swapped = _mm_shuffle_ps (s, s, _MM_SHUFFLE (2, 3, 0, 1));
#if defined(__SSE3__)
    return _mm_addsub_ps (_mm_mul_ps (s, _mm_moveldup_ps (d)), _mm_mul_ps (swapped, _mm_movehdup_ps (d)));
#else
    const __m128 direct = _mm_mul_ps (s, _mm_shuffle_ps (d, d, _MM_SHUFFLE (2, 2, 0, 0)));
    const __m128 crossed = _mm_mul_ps (swapped, _mm_shuffle_ps (d, d, _MM_SHUFFLE (3, 3, 1, 1)));
    const __m128 realLanes = _mm_castsi128_ps (_mm_set_epi32 (0, -1, 0, -1));
    return _mm_or_ps (_mm_and_ps (realLanes, _mm_sub_ps (direct, crossed)), _mm_andnot_ps (realLanes, _mm_add_ps (direct, crossed)));
#endif
}

float product (const float* a, const float* b, int i)
{
    const UnalignedFloat *x = a, *y = b;
    return x[i] * y[i];
}

#if defined(__SSSE3__)
/** From a first operand `shift` bytes (4, 8 or 12) past a 16-byte boundary and an aligned second
    one: one unaligned vector of 4 into acc[0], then while 16 elements remain, 12 per step into
    acc[0..2] from aligned loads of the first operand joined by byte shifts. */
template <int shift>
int shiftedSteps (const float* a, const float* b, int i, int n, __m128 acc[4])
{
    acc[0] = _mm_add_ps (acc[0], _mm_mul_ps (_mm_loadu_ps (a + i), _mm_load_ps (b + i)));
    i += 4;
    const auto* line = reinterpret_cast<const __m128i*> (a + i - shift / 4);
    __m128i previous = _mm_load_si128 (line);
    for (; n - i >= 16; i += 12, line += 3)
    {
        const __m128i next1 = _mm_load_si128 (line + 1), next2 = _mm_load_si128 (line + 2), next3 = _mm_load_si128 (line + 3);
        const __m128 x0 = _mm_castsi128_ps (_mm_alignr_epi8 (next1, previous, shift));
        const __m128 x1 = _mm_castsi128_ps (_mm_alignr_epi8 (next2, next1, shift));
        const __m128 x2 = _mm_castsi128_ps (_mm_alignr_epi8 (next3, next2, shift));
        acc[0] = _mm_add_ps (acc[0], _mm_mul_ps (x0, _mm_load_ps (b + i)));
        acc[1] = _mm_add_ps (acc[1], _mm_mul_ps (x1, _mm_load_ps (b + i + 4)));
        acc[2] = _mm_add_ps (acc[2], _mm_mul_ps (x2, _mm_load_ps (b + i + 8)));
        previous = next3;
    }
    return i;
}
#endif

/** 16 per step into acc[0..3]: aligned loads of the second operand, of the first when aligned. */
int alignedSteps (const float* a, const float* b, int i, int n, __m128 acc[4])
{
    const bool firstAligned = (address (a + i) & 15) == 0;
    for (; n - i >= 16; i += 16)
        for (int k = 0; k < 4; ++k)
        {
            const __m128 x = firstAligned ? _mm_load_ps (a + i + 4 * k) : _mm_loadu_ps (a + i + 4 * k);
            acc[k] = _mm_add_ps (acc[k], _mm_mul_ps (x, _mm_load_ps (b + i + 4 * k)));
        }
    return i;
}
} // namespace

void kernMulC32 (const float* src, float* dst, int m) noexcept
{
    for (; m >= 4; m -= 4, src += 8, dst += 8)
    {
        _mm_storeu_ps (dst, complexProducts (_mm_loadu_ps (src), _mm_loadu_ps (dst)));
        _mm_storeu_ps (dst + 4, complexProducts (_mm_loadu_ps (src + 4), _mm_loadu_ps (dst + 4)));
    }
    const UnalignedFloat* s = src;
    UnalignedFloat* d = dst;
    for (int k = 0; k < 2 * m; k += 2)
    {
        const float sr = s[k], si = s[k + 1], dr = d[k], di = d[k + 1];
        d[k] = sr * dr - si * di;
        d[k + 1] = dr * si + di * sr;
    }
}

void kernDotProdF32 (const float* a, const float* b, int n, float* out) noexcept
{
    if (n <= 15)
    {
        // Products of element pairs in two lanes; an odd last product into lane 1.
        float lane0 = 0.0f, lane1 = 0.0f;
        int i = 0;
        for (; i + 1 < n; i += 2)
            lane0 += product (a, b, i), lane1 += product (a, b, i + 1);
        if (i < n)
            lane1 += product (a, b, i);
        *out = lane1 + lane0;
        return;
    }
    alignas (16) float sums[4] = {};
    __m128 acc[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    int i = 0;
    // The second operand is the one the vector steps load aligned: single products into lane 0
    // until it is on a 16-byte boundary.
    const auto alignSecond = [&] {
        for (; i < n && (address (b + i) & 15) != 0; ++i)
            sums[0] += product (a, b, i);
        acc[0] = _mm_load_ps (sums);
    };
#if defined(__SSSE3__)
    // Operands that are not float-aligned go through the pair loop alone.
    if (((address (a) | address (b)) & 3) == 0)
    {
        if ((address (a) & 15) == 0 && (address (b) & 15) != 0)
        {
            const float* first = b;
            b = a, a = first;
        }
        alignSecond();
        switch (address (a + i) & 15)
        {
            case 0: i = alignedSteps (a, b, i, n, acc); break;
            case 4: i = shiftedSteps<4> (a, b, i, n, acc); break;
            case 8: i = shiftedSteps<8> (a, b, i, n, acc); break;
            default: i = shiftedSteps<12> (a, b, i, n, acc); break;
        }
        _mm_store_ps (sums, acc[0]);
    }
#else
    // The float-aligned operand goes second; one that never reaches a 16-byte boundary leaves
    // every product to single steps.
    if ((address (a) & 3) == 0 && (address (b) & 3) != 0)
    {
        const float* first = b;
        b = a, a = first;
    }
    alignSecond();
    i = alignedSteps (a, b, i, n, acc);
    _mm_store_ps (sums, acc[0]);
#endif
    // The rest: pairs of products into lanes 0 and 1, a last single product into lane 0.
    for (; i + 1 < n; i += 2)
        sums[0] += product (a, b, i), sums[1] += product (a, b, i + 1);
    if (i < n)
        sums[0] += product (a, b, i);
    acc[0] = _mm_load_ps (sums);
    const __m128 s = _mm_add_ps (_mm_add_ps (acc[0], acc[1]), _mm_add_ps (acc[2], acc[3]));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, s);
    *out = (lanes[1] + lanes[3]) + (lanes[0] + lanes[2]);
}
} // namespace VENDRIL_KERNEL_SET

#include "dsp/kernels/division/DivisionKernels.h"

#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/division/ZeroDivisor.h"

#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace kernAvx
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** The zero-divisor value in every lane of `zeroLanes`; apart from the loop so that the loop
    keeps its pointers in registers. */
[[gnu::noinline, gnu::cold]] void storeZeroDivisorValues (const UnalignedFloat* a, UnalignedFloat* out, int zeroLanes)
{
    for (int lane = 0; lane < 8; ++lane)
        if ((zeroLanes >> lane) & 1)
            out[lane] = zeroDivisorQuotient (a[lane], avxZeroDivisorNan);
}

/** Lanes whose reciprocal estimate r is ∞ or below the smallest normal float: a divisor that is
    zero, subnormal, infinite or beyond 2^126 (processors flush that estimate to 0, emulators may
    not). Their estimates carry too few bits for the error bound of the SSE sets' quotientEstimate. */
[[gnu::always_inline]] inline __m256 unusableEstimates (__m256 r)
{
    const __m256 magnitude = _mm256_and_ps (r, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF)));
    return _mm256_or_ps (_mm256_cmp_ps (magnitude, _mm256_set1_ps (FLT_MIN), _CMP_LT_OQ),
                         _mm256_cmp_ps (magnitude, _mm256_set1_ps (HUGE_VALF), _CMP_EQ_OQ));
}

/** q0 = r·a with e = 1 − d·r becomes q0 + (q0·e + q0)·e, the estimate of the SSE sets. */
[[gnu::always_inline]] inline __m256 refinedQuotient (__m256 d, __m256 r, __m256 a)
{
    const __m256 e = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_mul_ps (d, r));
    const __m256 q0 = _mm256_mul_ps (r, a);
    return _mm256_add_ps (q0, _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (q0, e), q0), e));
}

/** A block with an unusable estimate: a zero divisor's lane divides 1.0 by 1.0 and then receives
    the zero-divisor value, the other unusable lanes take the exact quotient, the rest keep their
    estimates. Apart from the loop so that the loop keeps its pointers in registers. */
[[gnu::noinline]] void specialBlock (const float* d, const float* a, float* out, int& zeroFlag)
{
    const __m256 dv = _mm256_loadu_ps (d), av = _mm256_loadu_ps (a);
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 zero = _mm256_cmp_ps (dv, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 t = _mm256_or_ps (_mm256_andnot_ps (zero, dv), _mm256_and_ps (zero, one));
    const __m256 r = _mm256_rcp_ps (t);
    const __m256 unusable = unusableEstimates (r);
    const __m256 q = _mm256_or_ps (_mm256_andnot_ps (unusable, refinedQuotient (t, r, av)), _mm256_and_ps (unusable, _mm256_div_ps (av, t)));
    _mm256_storeu_ps (out, q);
    if (const int zeroLanes = _mm256_movemask_ps (zero); zeroLanes != 0)
    {
        zeroFlag = 1;
        storeZeroDivisorValues (a, out, zeroLanes);
    }
}

/** Eight quotients by the estimate; a block with an unusable estimate (a zero divisor among them)
    goes the special way. */
[[gnu::always_inline]] inline void block (const float* d, const float* a, float* out, int& zeroFlag)
{
    const __m256 dv = _mm256_loadu_ps (d);
    const __m256 r = _mm256_rcp_ps (dv);
    if (_mm256_movemask_ps (unusableEstimates (r)) != 0)
        return specialBlock (d, a, out, zeroFlag);
    _mm256_storeu_ps (out, refinedQuotient (dv, r, _mm256_loadu_ps (a)));
}
} // namespace

int kernDivLoopF32 (const float* divisor, const float* dividend, float* dst, int n) noexcept
{
    int zeroFlag = 0;
    // Partial blocks run through a 1.0-filled scratch block: the lanes beyond the data divide 1.0
    // by 1.0 and never count as zero divisors.
    alignas (32) float scratch[16];
    const auto partial = [&] (int count) {
        const UnalignedFloat *d = divisor, *a = dividend;
        UnalignedFloat* out = dst;
        for (int k = 0; k < 8; ++k)
            scratch[k] = k < count ? d[k] : 1.0f, scratch[8 + k] = k < count ? a[k] : 1.0f;
        block (scratch, scratch + 8, scratch + 8, zeroFlag);
        for (int k = 0; k < count; ++k)
            out[k] = scratch[8 + k];
        divisor += count, dividend += count, dst += count, n -= count;
    };

    if ((address (dst) & 28) != 0)
    {
        const int head = 8 - static_cast<int> ((address (dst) / 4) % 8);
        partial (head < n ? head : n);
    }
    for (; n >= 16; n -= 16, divisor += 16, dividend += 16, dst += 16)
    {
        block (divisor, dividend, dst, zeroFlag);
        block (divisor + 8, dividend + 8, dst + 8, zeroFlag);
    }
    if (n >= 8)
    {
        block (divisor, dividend, dst, zeroFlag);
        divisor += 8, dividend += 8, dst += 8, n -= 8;
    }
    if (n > 0)
        partial (n);
    return zeroFlag;
}
} // namespace kernAvx

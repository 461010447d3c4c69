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

/** Eight quotients by the estimate of the SSE sets' quotientEstimate (same error bound), then the
    zero-divisor value in every lane whose divisor is ±0; the other lanes keep their estimates. */
[[gnu::always_inline]] inline void block (const float* d, const float* a, float* out, int& zeroFlag)
{
    const __m256 dv = _mm256_loadu_ps (d), av = _mm256_loadu_ps (a);
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 zero = _mm256_cmp_ps (dv, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 t = _mm256_or_ps (_mm256_andnot_ps (zero, dv), _mm256_and_ps (zero, one));
    const __m256 r = _mm256_rcp_ps (t);
    const __m256 e = _mm256_sub_ps (one, _mm256_mul_ps (t, r));
    const __m256 q0 = _mm256_mul_ps (r, av);
    __m256 q = _mm256_add_ps (q0, _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (q0, e), q0), e));

    // An estimate of ∞ or below the smallest normal float: the exact quotient.
    const __m256 magnitude = _mm256_and_ps (r, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF)));
    const __m256 unusable = _mm256_or_ps (_mm256_cmp_ps (magnitude, _mm256_set1_ps (FLT_MIN), _CMP_LT_OQ),
                                          _mm256_cmp_ps (magnitude, _mm256_set1_ps (HUGE_VALF), _CMP_EQ_OQ));
    if (_mm256_movemask_ps (unusable) != 0)
        q = _mm256_or_ps (_mm256_andnot_ps (unusable, q), _mm256_and_ps (unusable, _mm256_div_ps (av, t)));

    _mm256_storeu_ps (out, q);
    if (const int zeroLanes = _mm256_movemask_ps (zero); zeroLanes != 0)
    {
        zeroFlag = 1;
        storeZeroDivisorValues (a, out, zeroLanes);
    }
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

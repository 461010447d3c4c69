#include "dsp/kernels/division/DivisionKernels.h"

#include "dsp/kernels/division/ZeroDivisor.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

// One code for the SSE sets: DivisionSse4.cpp and DivisionSse2.cpp include this file.
namespace VENDRIL_KERNEL_SET
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** Four quotients a/d from the reciprocal estimate r of t (t = d, or 1 where d == ±0): with
    e = 1 − t·r the quotient q0 = r·a becomes q0 + (q0·e + q0)·e = q0·(1 + e + e²). The estimate's
    relative error is at most 1.5·2^−12, so e² ≤ 2^−22.8 and the neglected e³ term stays below
    2^−34: the result is within 2 ulp. An estimate of ∞ or below the smallest normal float
    (divisor subnormal, infinite or beyond 2^126; processors flush it to 0, emulators may not)
    carries too few bits for that bound, so those lanes take the exact quotient. */
__m128 quotientEstimate (__m128 d, __m128 a)
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 zero = _mm_cmpeq_ps (d, _mm_setzero_ps());
    const __m128 t = _mm_or_ps (_mm_andnot_ps (zero, d), _mm_and_ps (zero, one));
    const __m128 r = _mm_rcp_ps (t);
    const __m128 e = _mm_sub_ps (one, _mm_mul_ps (t, r));
    const __m128 q0 = _mm_mul_ps (r, a);
    const __m128 q = _mm_add_ps (q0, _mm_mul_ps (_mm_add_ps (_mm_mul_ps (q0, e), q0), e));

    const __m128 magnitude = _mm_and_ps (r, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF)));
    const __m128 unusable = _mm_or_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (FLT_MIN)),
                                       _mm_cmpeq_ps (magnitude, _mm_set1_ps (HUGE_VALF)));
    if (_mm_movemask_ps (unusable) == 0)
        return q;
    return _mm_or_ps (_mm_andnot_ps (unusable, q), _mm_and_ps (unusable, _mm_div_ps (a, t)));
}

float exactQuotient (float d, float a, int& zeroFlag)
{
    if (d == 0.0f)
    {
        zeroFlag = 1;
        return zeroDivisorQuotient (a, sseZeroDivisorNan);
    }
    if (d != d)
        return zeroDivisorQuotient (0.0f, sseZeroDivisorNan);
    return a / d;
}

/** `count` (1 to 8) quotients: the estimate, or lane by lane exact when any divisor is zero. */
void quotients (const float* d, const float* a, float* out, int count, int& zeroFlag)
{
    alignas (16) float divisors[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    alignas (16) float dividends[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    const bool full = count == 8 || count == 4;
    const float* dv = d;
    const float* av = a;
    if (! full)
    {
        for (int i = 0; i < count; ++i)
            divisors[i] = d[i], dividends[i] = a[i];
        dv = divisors, av = dividends;
    }
    const int vectors = count > 4 ? 2 : 1;
    __m128 dl[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    __m128 al[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    int anyZero = 0;
    for (int k = 0; k < vectors; ++k)
    {
        dl[k] = _mm_loadu_ps (dv + 4 * k), al[k] = _mm_loadu_ps (av + 4 * k);
        anyZero |= _mm_movemask_ps (_mm_cmpeq_ps (dl[k], _mm_setzero_ps()));
    }
    if (anyZero != 0)
    {
        for (int i = 0; i < count; ++i)
            out[i] = exactQuotient (dv[i], av[i], zeroFlag);
        return;
    }
    if (full)
    {
        for (int k = 0; k < vectors; ++k)
            _mm_storeu_ps (out + 4 * k, quotientEstimate (dl[k], al[k]));
        return;
    }
    alignas (16) float results[4];
    _mm_store_ps (results, quotientEstimate (dl[0], al[0]));
    for (int i = 0; i < count; ++i)
        out[i] = results[i];
}
} // namespace

int kernDivLoopF32 (const float* divisor, const float* dividend, float* dst, int n) noexcept
{
    int zeroFlag = 0;
    int i = 0;
    const auto group = [&] (int count) {
        quotients (divisor + i, dividend + i, dst + i, count, zeroFlag);
        i += count;
    };
    if (((address (divisor) | address (dividend) | address (dst)) & 3) != 0)
    {
        while (n - i >= 4)
            group (4);
    }
    else
    {
        if ((address (dst) & 4) != 0)
            group (1);
        if ((address (dst + i) & 8) != 0 && n - i >= 2)
            group (2);
        if ((address (dst + i) & 15) == 0)
            while (n - i >= 8)
                group (8);
        if (n - i >= 4)
            group (4);
    }
    if (n - i >= 2)
        group (2);
    if (n - i >= 1)
        group (1);
    return zeroFlag;
}
} // namespace VENDRIL_KERNEL_SET

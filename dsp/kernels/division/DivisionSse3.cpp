#include "dsp/kernels/division/DivisionKernels.h"

#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/division/ZeroDivisor.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

// One code for the SSE sets: DivisionSse4.cpp and DivisionSse2.cpp include this file.
namespace VENDRIL_KERNEL_SET
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** Four quotients a/d, no divisor ±0, from the reciprocal estimate r of d: with e = 1 − d·r the
    quotient q0 = r·a becomes q0 + (q0·e + q0)·e = q0·(1 + e + e²). The estimate's
    relative error is at most 1.5·2^−12, so e² ≤ 2^−22.8 and the neglected e³ term stays below
    2^−34: the result is within 2 ulp. An estimate of ∞ or below the smallest normal float
    (divisor subnormal, infinite or beyond 2^126; processors flush it to 0, emulators may not)
    carries too few bits for that bound, so those lanes take the exact quotient. */
[[gnu::always_inline]] inline __m128 quotientEstimate (__m128 d, __m128 a)
{
    const __m128 r = _mm_rcp_ps (d);
    const __m128 e = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (d, r));
    const __m128 q0 = _mm_mul_ps (r, a);
    const __m128 q = _mm_add_ps (q0, _mm_mul_ps (_mm_add_ps (_mm_mul_ps (q0, e), q0), e));

    const __m128 magnitude = _mm_and_ps (r, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF)));
    const __m128 unusable = _mm_or_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (FLT_MIN)),
                                       _mm_cmpeq_ps (magnitude, _mm_set1_ps (HUGE_VALF)));
    if (_mm_movemask_ps (unusable) == 0)
        return q;
    return _mm_or_ps (_mm_andnot_ps (unusable, q), _mm_and_ps (unusable, _mm_div_ps (a, d)));
}

/** A block or group that holds a zero divisor, lane by lane: the exact quotient, the zero-divisor
    value for a zero divisor and 0x7FC00000 for a NaN divisor. Apart from the loop so that the loop
    keeps its pointers in registers. */
[[gnu::noinline, gnu::cold]] void exactQuotients (const UnalignedFloat* d, const UnalignedFloat* a, UnalignedFloat* out, int count,
                                                  int dividendStep = 1)
{
    for (int i = 0; i < count; ++i)
    {
        const float dividend = a[i * dividendStep];
        out[i] = d[i] == 0.0f   ? zeroDivisorQuotient (dividend, sseZeroDivisorNan)
                 : d[i] != d[i] ? zeroDivisorQuotient (0.0f, sseZeroDivisorNan)
                                : dividend / d[i];
    }
}

/** `count` (1 to 8) quotients: the estimate, or lane by lane exact when any divisor is zero. Full
    groups read the arrays; partial ones (1 or 2) read registers whose other lanes hold 1.0. */
template <int count>
void quotients (const float* d, const float* a, float* out, int& zeroFlag)
{
    constexpr int vectors = count > 4 ? 2 : 1;
    __m128 dl[vectors], al[vectors];
    if constexpr (count >= 4)
    {
        for (int k = 0; k < vectors; ++k)
            dl[k] = _mm_loadu_ps (d + 4 * k), al[k] = _mm_loadu_ps (a + 4 * k);
    }
    else if constexpr (count == 2)
    {
        const __m128 ones = _mm_set1_ps (1.0f);
        dl[0] = _mm_shuffle_ps (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (d))), ones, 0x44);
        al[0] = _mm_shuffle_ps (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a))), ones, 0x44);
    }
    else
    {
        dl[0] = _mm_move_ss (_mm_set1_ps (1.0f), _mm_castsi128_ps (_mm_loadu_si32 (d)));
        al[0] = _mm_move_ss (_mm_set1_ps (1.0f), _mm_castsi128_ps (_mm_loadu_si32 (a)));
    }
    int anyZero = 0;
    for (int k = 0; k < vectors; ++k)
        anyZero |= _mm_movemask_ps (_mm_cmpeq_ps (dl[k], _mm_setzero_ps()));
    if (anyZero != 0)
    {
        zeroFlag = 1;
        return exactQuotients (d, a, out, count);
    }
    for (int k = 0; k < vectors; ++k)
    {
        const __m128 q = quotientEstimate (dl[k], al[k]);
        if constexpr (count >= 4)
            _mm_storeu_ps (out + 4 * k, q);
        else if constexpr (count == 2)
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out), _mm_castps_si128 (q));
        else
            _mm_storeu_si32 (out, _mm_castps_si128 (q));
    }
}
} // namespace

int kernDivLoopF32 (const float* divisor, const float* dividend, float* dst, int n) noexcept
{
    int zeroFlag = 0;
    int i = 0;
    const auto group = [&] (auto count) {
        quotients<decltype (count)::value> (divisor + i, dividend + i, dst + i, zeroFlag);
        i += decltype (count)::value;
    };
    using One = std::integral_constant<int, 1>;
    using Two = std::integral_constant<int, 2>;
    using Four = std::integral_constant<int, 4>;
    using Eight = std::integral_constant<int, 8>;
    if (((address (divisor) | address (dividend) | address (dst)) & 3) != 0)
    {
        while (n - i >= 4)
            group (Four {});
    }
    else
    {
        if ((address (dst) & 4) != 0)
            group (One {});
        if ((address (dst + i) & 8) != 0 && n - i >= 2)
            group (Two {});
        if ((address (dst + i) & 15) == 0)
            while (n - i >= 8)
                group (Eight {});
        if (n - i >= 4)
            group (Four {});
    }
    if (n - i >= 2)
        group (Two {});
    if (n - i >= 1)
        group (One {});
    return zeroFlag;
}

int kernConstDivF32 (const float* src, const float* value, float* dst, int n) noexcept
{
    int zeroFlag = 0;
    const UnalignedFloat* dividend = value;
    const __m128 a = _mm_set1_ps (*dividend);
    for (int i = 0; i < n; i += 4)
    {
        const int count = n - i < 4 ? n - i : 4;
        alignas (16) float lanes[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        for (int k = 0; k < count; ++k)
            lanes[k] = static_cast<const UnalignedFloat*> (src)[i + k];
        const __m128 d = _mm_load_ps (lanes);
        if (_mm_movemask_ps (_mm_cmpeq_ps (d, _mm_setzero_ps())) != 0)
        {
            zeroFlag = 1;
            exactQuotients (src + i, dividend, dst + i, count, 0);
            continue;
        }
        _mm_store_ps (lanes, quotientEstimate (d, a));
        for (int k = 0; k < count; ++k)
            static_cast<UnalignedFloat*> (dst)[i + k] = lanes[k];
    }
    return zeroFlag;
}
} // namespace VENDRIL_KERNEL_SET

#pragma once

// Magnitudes of split float, double and integer complex vectors; compiled by each kernel set
// through OtherTypesCommon.h.

#include "dsp/kernels/othertypes/OtherTypesBasics.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace
{
/** √s from the reciprocal-square-root estimate y of s (of standIn for s = 0, which gives 0) and
    one Newton step, t = s·y: the split form t·((3 − y·t)·0.5), the interleaved form
    (t·(−0.5))·(y·t − 3). Both are s·y·(3 − s·y²)/2, rounded in a different order. */
template <bool splitForm>
float estimatedRoot (float s, float standIn) noexcept
{
    const float y = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (s == 0.0f ? standIn : s)));
    const float t = s * y;
    return splitForm ? t * ((3.0f - y * t) * 0.5f) : (t * -0.5f) * (y * t - 3.0f);
}

void magnitudeSplitF32 (const float* re, const float* im, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = estimatedRoot<true> (re[i] * re[i] + im[i] * im[i], 3.0f);
}

double exactRoot (double s) noexcept
{
    return _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (s)));
}

void magnitudeC64 (const double* src, double* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = exactRoot (src[2 * i] * src[2 * i] + src[2 * i + 1] * src[2 * i + 1]);
}

void magnitudeSplitF64 (const double* re, const double* im, double* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = exactRoot (re[i] * re[i] + im[i] * im[i]);
}

/** re² + im² exact in 32 bits, read unsigned so that the one wrapping sum is 2^31. */
void magnitudeCI16F32 (const std::int16_t* src, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = estimatedRoot<false> (float (std::uint32_t (wrappedSquareSum (src[2 * i], src[2 * i + 1]))), 0.5f);
}

/** √(re² + im²)·2^−sf in double, limited to 2147483647 and rounded to nearest whatever the
    caller's rounding mode, which is restored afterwards. */
void magnitudeCI32Scaled (const std::int32_t* src, std::int32_t* dst, int n, int sf) noexcept
{
    const std::uint64_t bits = std::uint64_t (1023 - sf) << 52;
    double factor;
    std::memcpy (&factor, &bits, sizeof factor);
    constexpr unsigned roundingBits = 0x6000;
    const unsigned callerCsr = _mm_getcsr();
    if ((callerCsr & roundingBits) != 0)
        _mm_setcsr (callerCsr & ~roundingBits);
    for (int i = 0; i < n; ++i)
    {
        const double re = src[2 * i], im = src[2 * i + 1];
        const double scaled = exactRoot (re * re + im * im) * factor;
        dst[i] = clampedRoundedI32 (scaled);
    }
    if ((callerCsr & roundingBits) != 0)
        _mm_setcsr ((_mm_getcsr() & ~roundingBits) | (callerCsr & roundingBits));
}
} // namespace

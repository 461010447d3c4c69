#pragma once

// Sums of complex vectors and the standard deviations of doubles and 16-bit integers; compiled by
// each kernel set through OtherTypesCommon.h.

#include "dsp/kernels/othertypes/OtherTypesBasics.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace
{
/** The real and the imaginary sums of n complex elements of type T in double, in order. */
template <typename T>
void complexSumsInDouble (const T* src, int n, double out[2]) noexcept
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        re += double (src[2 * i]);
        im += double (src[2 * i + 1]);
    }
    out[0] = re;
    out[1] = im;
}

/** The one-pass sample standard deviation from the sum S and the sum of squares Q of n values:
    v = n·Q − S², √(v / ((n − 1)·n)) when v > 0, else 0 (also for a NaN v). */
double sampleDeviation (double n, double sum, double squares) noexcept
{
    const double v = n * squares - sum * sum;
    return v > 0.0 ? _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (v / ((n - 1.0) * n)))) : 0.0;
}

void stdDevF64 (const double* src, int n, double* out) noexcept
{
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        sum += src[i];
        squares += src[i] * src[i];
    }
    *out = sampleDeviation (n, sum, squares);
}

/** 2^−sf: 0 above 1023 (2^−1023 is the one subnormal step), infinite below −1023. */
double powerOfTwoDown (int sf) noexcept
{
    if (sf > 1023)
        return 0.0;
    if (sf < -1023)
        return __builtin_inf();
    const std::uint64_t bits = sf == 1023 ? std::uint64_t (1) << 51 : std::uint64_t (1023 - sf) << 52;
    double factor;
    std::memcpy (&factor, &bits, sizeof factor);
    return factor;
}

/** The deviation of 16-bit integers from exact integer sums, times 2^−sf, limited to 2147483647
    and rounded in the current rounding mode (to nearest by default). */
void stdDevI16Scaled (const std::int16_t* src, int n, std::int32_t* out, int sf) noexcept
{
    std::int64_t sum = 0, squares = 0;
    for (int i = 0; i < n; ++i)
    {
        sum += src[i];
        squares += std::int64_t (src[i]) * src[i];
    }
    *out = clampedRoundedI32 (sampleDeviation (n, double (sum), double (squares)) * powerOfTwoDown (sf));
}
} // namespace

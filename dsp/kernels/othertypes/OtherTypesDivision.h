#pragma once

// Scaled divisions of integer elements; compiled by each kernel set through OtherTypesCommon.h.

#include "dsp/kernels/othertypes/OtherTypesBasics.h"

#include <xmmintrin.h>

#include <cstdint>

namespace
{
/** v rounded in the current rounding mode (to nearest, halves to even, by default) and limited to
    [low, high]; a NaN gives low. */
template <typename Out>
Out roundedWithin (double v, double low, double high) noexcept
{
    const double limited = v > high ? high : v >= low ? v
                                                      : low;
    return Out (__builtin_nearbyint (limited));
}

/** The saturated result of a zero divisor: 0 for a zero dividend, else the limit of its sign. */
template <typename Out>
Out zeroDivisorResult (std::int64_t dividend, Out low, Out high) noexcept
{
    return dividend == 0 ? Out (0) : dividend > 0 ? high
                                                  : low;
}

/** dividend·2^−sf / divisor in double precision, rounded and saturated to Out; returns nonzero
    when a divisor was zero. */
template <typename Divisor, typename Dividend, typename Out>
int divideScaled (const Divisor* divisor, const Dividend* dividend, Out* dst, int n, int sf, Out low, Out high) noexcept
{
    const double scale = __builtin_ldexp (1.0, -sf);
    int zero = 0;
    for (int i = 0; i < n; ++i)
    {
        if (divisor[i] == 0)
        {
            zero = 1;
            dst[i] = zeroDivisorResult (std::int64_t (dividend[i]), low, high);
            continue;
        }
        dst[i] = roundedWithin<Out> (double (dividend[i]) * scale / double (divisor[i]), double (low), double (high));
    }
    return zero;
}

int divI32Scaled (const std::int32_t* divisor, const std::int32_t* dividend, std::int32_t* dst, int n, int sf) noexcept
{
    return divideScaled (divisor, dividend, dst, n, sf, std::int32_t (-2147483647 - 1), std::int32_t (2147483647));
}

int divI32I16Scaled (const std::int16_t* divisor, const std::int32_t* dividend, std::int16_t* dst, int n, int sf) noexcept
{
    return divideScaled (divisor, dividend, dst, n, sf, std::int16_t (-32768), std::int16_t (32767));
}

/** In single precision: the exact quotient, or (estimate) the dividend times the reciprocal
    estimate of the divisor after one Newton step r·(2 − d·r); then times 2^−sf. */
template <bool estimate>
int divI16Scaled (const std::int16_t* divisor, const std::int16_t* dividend, std::int16_t* dst, int n, int sf) noexcept
{
    const float scale = __builtin_ldexpf (1.0f, -sf);
    int zero = 0;
    for (int i = 0; i < n; ++i)
    {
        if (divisor[i] == 0)
        {
            zero = 1;
            dst[i] = zeroDivisorResult (std::int64_t (dividend[i]), std::int16_t (-32768), std::int16_t (32767));
            continue;
        }
        const float d = float (divisor[i]);
        float quotient = 0.0f;
        if (estimate)
        {
            const float r = _mm_cvtss_f32 (_mm_rcp_ss (_mm_set_ss (d)));
            quotient = float (dividend[i]) * (r * (2.0f - d * r));
        }
        else
        {
            quotient = float (dividend[i]) / d;
        }
        dst[i] = roundedWithin<std::int16_t> (double (quotient * scale), -32768.0, 32767.0);
    }
    return zero;
}

int divU8Scaled (const std::uint8_t* divisor, const std::uint8_t* dividend, std::uint8_t* dst, int n, int sf) noexcept
{
    const float scale = __builtin_ldexpf (1.0f, -sf);
    int zero = 0;
    for (int i = 0; i < n; ++i)
    {
        if (divisor[i] == 0)
        {
            zero = 1;
            dst[i] = dividend[i] == 0 ? 0 : 255;
            continue;
        }
        dst[i] = roundedWithin<std::uint8_t> (double (float (dividend[i]) / float (divisor[i]) * scale), 0.0, 255.0);
    }
    return zero;
}

/** dst[i] = src[i]·(2^−sf / value), rounded and saturated. */
template <typename T>
void divConstScaled (const T* src, T value, T* dst, int n, int sf, double low, double high) noexcept
{
    const double factor = __builtin_ldexp (1.0, -sf) / double (value);
    for (int i = 0; i < n; ++i)
        dst[i] = roundedWithin<T> (double (src[i]) * factor, low, high);
}

void divConstI16Scaled (const std::int16_t* src, std::int16_t value, std::int16_t* dst, int n, int sf) noexcept
{
    divConstScaled (src, value, dst, n, sf, -32768.0, 32767.0);
}

void divConstU8Scaled (const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, int n, int sf) noexcept
{
    divConstScaled (src, value, dst, n, sf, 0.0, 255.0);
}

/** dst[i] = value / src[i] rounded; a zero element gives 65535. */
int constDivU16 (const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, int n) noexcept
{
    int zero = 0;
    for (int i = 0; i < n; ++i)
    {
        zero |= src[i] == 0 ? 1 : 0;
        dst[i] = src[i] == 0 ? 65535 : roundedWithin<std::uint16_t> (double (value) / double (src[i]), 0.0, 65535.0);
    }
    return zero;
}

/** (a + bi)/(c + di)·2^−sf = ((ac + bd) + (bc − ad)i)·2^−sf/(c² + d²) in double precision, each part
    rounded and saturated. */
void complexQuotient (const std::int16_t* dividend, std::int32_t c, std::int32_t d, std::int16_t* out, double scale) noexcept
{
    const double a = dividend[0], b = dividend[1];
    const double factor = scale / (double (c) * c + double (d) * d);
    out[0] = roundedWithin<std::int16_t> ((a * c + b * d) * factor, -32768.0, 32767.0);
    out[1] = roundedWithin<std::int16_t> ((b * c - a * d) * factor, -32768.0, 32767.0);
}

/** A zero divisor gives 0 in both parts and a nonzero result. */
int divCI16Scaled (const std::int16_t* divisor, const std::int16_t* dividend, std::int16_t* dst, int n, int sf) noexcept
{
    const double scale = __builtin_ldexp (1.0, -sf);
    int zero = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::int16_t c = divisor[2 * i], d = divisor[2 * i + 1];
        if (c == 0 && d == 0)
        {
            zero = 1;
            dst[2 * i] = dst[2 * i + 1] = 0;
            continue;
        }
        complexQuotient (dividend + 2 * i, c, d, dst + 2 * i, scale);
    }
    return zero;
}

/** The constant's real part in the low 16 bits of value, its imaginary part in the high 16. */
void divConstCI16Scaled (const std::int16_t* src, std::int32_t value, std::int16_t* dst, int n, int sf) noexcept
{
    const double scale = __builtin_ldexp (1.0, -sf);
    const auto c = std::int16_t (value & 0xFFFF), d = std::int16_t (std::uint32_t (value) >> 16);
    for (int i = 0; i < n; ++i)
        complexQuotient (src + 2 * i, c, d, dst + 2 * i, scale);
}
} // namespace

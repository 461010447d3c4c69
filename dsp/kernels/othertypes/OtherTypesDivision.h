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

/** dividend / divisor exactly, a zero divisor giving infinity with the dividend's sign (NaN for a
    zero or NaN dividend). */
double exactQuotient (double dividend, double divisor) noexcept
{
    if (divisor != 0.0)
        return dividend / divisor;
    if (dividend == 0.0 || dividend != dividend)
        return __builtin_nan ("");
    return __builtin_copysign (__builtin_inf(), dividend);
}

/** The bit pattern plus 2 with its two lowest bits cleared: a multiple of 4 units in the last place. */
double roundedToFourUlp (double q) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &q, sizeof bits);
    bits = (bits + 2) & ~std::uint64_t (3);
    std::memcpy (&q, &bits, sizeof q);
    return q;
}

/** Blocks of eight: per lane l (elements l, l + 2, l + 4, l + 6) the product of the four divisors,
    one division, and each reciprocal recovered by multiplications; the quotients are rounded to a
    multiple of 4 ulp. A block with a product that is zero, subnormal, infinite or NaN, and the
    elements after the last block, divide exactly. */
void divF64 (const double* divisor, const double* dividend, double* dst, int n) noexcept
{
    int i = 0;
    for (; n - i >= 8; i += 8)
    {
        const double* const d = divisor + i;
        double reciprocal[8];
        bool exact = false;
        for (int lane = 0; lane < 2; ++lane)
        {
            const double a = d[lane] * d[lane + 2], b = d[lane + 4] * d[lane + 6];
            const double product = a * b;
            const double magnitude = __builtin_fabs (product);
            exact = exact || ! (magnitude >= 2.2250738585072014e-308 && magnitude <= 1.7976931348623157e308);
            const double r = 1.0 / product, ra = r * b, rb = r * a;
            reciprocal[lane] = ra * d[lane + 2];
            reciprocal[lane + 2] = ra * d[lane];
            reciprocal[lane + 4] = rb * d[lane + 6];
            reciprocal[lane + 6] = rb * d[lane + 4];
        }
        for (int j = 0; j < 8; ++j)
            dst[i + j] = exact ? exactQuotient (dividend[i + j], d[j]) : roundedToFourUlp (dividend[i + j] * reciprocal[j]);
    }
    for (; i < n; ++i)
        dst[i] = exactQuotient (dividend[i], divisor[i]);
}

/** (a + bi)/(c + di) = ((ac + bd) + (bc − ad)i)/m, m = c² + d², two elements sharing one reciprocal
    of m₀·m₁; a zero modulus gives NaN in both parts of its element. */
void divC64 (const double* divisor, const double* dividend, double* dst, int n) noexcept
{
    const auto quotient = [] (const double* x, const double* y, double* out, double reciprocal, bool zero) {
        const double re = (y[0] * x[0] + y[1] * x[1]) * reciprocal, im = (y[1] * x[0] - y[0] * x[1]) * reciprocal;
        out[0] = zero ? __builtin_nan ("") : re;
        out[1] = zero ? __builtin_nan ("") : im;
    };
    int i = 0;
    for (; n - i >= 2; i += 2)
    {
        const double* const x = divisor + 2 * i;
        const double m0 = x[0] * x[0] + x[1] * x[1], m1 = x[2] * x[2] + x[3] * x[3];
        // A pair with a zero modulus divides each element by its own modulus, so the other keeps
        // its quotient.
        const bool shared = m0 != 0.0 && m1 != 0.0;
        const double r = 1.0 / (m0 * m1);
        quotient (x, dividend + 2 * i, dst + 2 * i, shared ? r * m1 : 1.0 / m0, m0 == 0.0);
        quotient (x + 2, dividend + 2 * i + 2, dst + 2 * i + 2, shared ? r * m0 : 1.0 / m1, m1 == 0.0);
    }
    if (i < n)
    {
        const double* const x = divisor + 2 * i;
        const double m = x[0] * x[0] + x[1] * x[1];
        quotient (x, dividend + 2 * i, dst + 2 * i, 1.0 / m, m == 0.0);
    }
}

/** The reciprocal of the squared modulus from the reciprocal estimate and one Newton step
    r·(2 − m·r). */
void divC32 (const float* divisor, const float* dividend, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float* const x = divisor + 2 * i;
        const float* const y = dividend + 2 * i;
        const float m = x[0] * x[0] + x[1] * x[1];
        const float r = _mm_cvtss_f32 (_mm_rcp_ss (_mm_set_ss (m)));
        const float reciprocal = r * (2.0f - m * r);
        const bool zero = m == 0.0f;
        dst[2 * i] = zero ? __builtin_nanf ("") : (y[0] * x[0] + y[1] * x[1]) * reciprocal;
        dst[2 * i + 1] = zero ? __builtin_nanf ("") : (y[1] * x[0] - y[0] * x[1]) * reciprocal;
    }
}

/** Returns nonzero when an input is negative or NaN. */
int sqrtF64 (const double* src, double* dst, int n) noexcept
{
    int invalid = 0;
    for (int i = 0; i < n; ++i)
    {
        invalid |= src[i] < 0.0 || src[i] != src[i] ? 1 : 0;
        dst[i] = __builtin_sqrt (src[i]);
    }
    return invalid;
}

/** Principal roots from the halved parts: t = √(|a| + √(a² + b²)), u = |b|/t (0 when t is 0), (t, u)
    when re is not negative, else (u, t); the imaginary part negative when im is. */
void sqrtC32 (const float* src, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float a = src[2 * i] * 0.5f, b = src[2 * i + 1] * 0.5f;
        const float t = __builtin_sqrtf (__builtin_fabsf (a) + __builtin_sqrtf (a * a + b * b));
        const float u = t == 0.0f ? 0.0f : __builtin_fabsf (b) / t;
        const float re = a < 0.0f ? u : t, im = a < 0.0f ? t : u;
        dst[2 * i] = re;
        dst[2 * i + 1] = b < 0.0f ? -im : im;
    }
}
} // namespace

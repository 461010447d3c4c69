#pragma once

// Scaled magnitudes and square roots of integer and complex elements; compiled by each kernel set
// through OtherTypesCommon.h.

#include "dsp/kernels/othertypes/OtherTypesBasics.h"

#include <cstdint>

namespace
{
/** ⌊√x⌋ of x < 2^62: the double square root, then corrected by one in either direction. */
std::uint64_t integerSquareRoot (std::uint64_t x) noexcept
{
    auto y = std::uint64_t (__builtin_sqrt (double (x)));
    while (y * y > x)
        --y;
    while ((y + 1) * (y + 1) <= x)
        ++y;
    return y;
}

/** min(largest, round(√x·2^−sf)) with halves to even, exactly, for x < 2^63 and largest < 2^16.
    Above the square root's floor y the value rounds up when it exceeds y + ½: 4x > (2y + 1)²·4^sf for
    sf ≥ 0 (equality is a half, which goes to the even neighbour), x·4^|sf| − y² > y for sf < 0 (no
    half is possible). */
std::uint32_t scaledRoot (std::uint64_t x, int sf, std::uint32_t largest) noexcept
{
    if (x == 0)
        return 0;
    using Wide = unsigned __int128;
    std::uint64_t y = 0;
    if (sf >= 0)
    {
        // √(2^63)·2^−33 < ½.
        if (sf >= 33)
            return 0;
        y = integerSquareRoot (sf == 32 ? 0 : x >> (2 * sf));
        const Wide bound = (Wide (2 * y + 1) * (2 * y + 1)) << (2 * sf);
        const Wide scaled = Wide (x) << 2;
        if (scaled > bound || (scaled == bound && y % 2 == 1))
            ++y;
    }
    else
    {
        // √1·2^17 is beyond every largest value.
        if (sf <= -17)
            return largest;
        const Wide widened = Wide (x) << (2 * -sf);
        if (widened >= Wide (largest + 1) * (largest + 1))
            return largest;
        const auto narrow = std::uint64_t (widened);
        y = integerSquareRoot (narrow);
        if (narrow - y * y > y)
            ++y;
    }
    return std::uint32_t (y > largest ? largest : y);
}

std::int16_t scaledMagnitude (std::uint64_t m, int sf) noexcept
{
    return std::int16_t (scaledRoot (m, sf, 32767));
}

std::uint64_t squaredMagnitude (std::int16_t re, std::int16_t im) noexcept
{
    return std::uint64_t (std::int64_t (re) * re + std::int64_t (im) * im);
}

void magnitudeCI16Scaled (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = scaledMagnitude (squaredMagnitude (src[2 * i], src[2 * i + 1]), sf);
}

void magnitudeSplitI16Scaled (const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n, int sf) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = scaledMagnitude (squaredMagnitude (re[i], im[i]), sf);
}

/** Square roots of signed elements into 16-bit integers: negative elements give 0 and make the
    returned flag nonzero. */
template <typename T, typename Out>
int signedRoots (const T* src, Out* dst, int n, int sf, std::uint32_t largest) noexcept
{
    int negative = 0;
    for (int i = 0; i < n; ++i)
    {
        negative |= src[i] < 0 ? 1 : 0;
        dst[i] = Out (scaledRoot (src[i] < 0 ? 0 : std::uint64_t (src[i]), sf, largest));
    }
    return negative;
}

int sqrtI16Scaled (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept
{
    return signedRoots (src, dst, n, sf, 32767);
}

void sqrtU16Scaled (const std::uint16_t* src, std::uint16_t* dst, int n, int sf) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::uint16_t (scaledRoot (src[i], sf, 65535));
}

int sqrtI32I16Scaled (const std::int32_t* src, std::int16_t* dst, int n, int sf) noexcept
{
    return signedRoots (src, dst, n, sf, 32767);
}

int sqrtI64I16Scaled (const std::int64_t* src, std::int16_t* dst, int n, int sf) noexcept
{
    return signedRoots (src, dst, n, sf, 32767);
}

/** The principal roots of complex doubles: t = √(|a| + h) and e = |b|/t with a, b the halved parts
    and h = √(a² + b²), as (t, ±e) when a is not negative, else (e, ±t), the sign that of b (−0
    counting as positive). Groups of four take e through one division, 1/(d₀·d₂) and 1/(d₁·d₃)
    times the other root; the last pair and element divide directly. */
void sqrtC64 (const double* src, double* dst, int n) noexcept
{
    const auto parts = [] (const double* z, double& a, double& b, double& t, double& d) {
        a = z[0] * 0.5;
        b = z[1] * 0.5;
        const double h = __builtin_sqrt (a * a + b * b);
        const double q = __builtin_fabs (a) + h;
        t = __builtin_sqrt (q);
        d = q == 0.0 ? 1.0 : t;
    };
    const auto store = [] (double* out, double a, double b, double t, double e) {
        const double s = b < 0.0 ? -1.0 : 1.0;
        out[0] = a < 0.0 ? e : t;
        out[1] = a < 0.0 ? s * t : s * e;
    };
    int i = 0;
    for (; n - i >= 4; i += 4)
    {
        double a[4], b[4], t[4], d[4];
        for (int j = 0; j < 4; ++j)
            parts (src + 2 * (i + j), a[j], b[j], t[j], d[j]);
        const double r0 = 1.0 / (d[0] * d[2]), r1 = 1.0 / (d[1] * d[3]);
        const double reciprocal[4] = { r0 * d[2], r1 * d[3], r0 * d[0], r1 * d[1] };
        for (int j = 0; j < 4; ++j)
            store (dst + 2 * (i + j), a[j], b[j], t[j], __builtin_fabs (b[j]) * reciprocal[j]);
    }
    for (; i < n; ++i)
    {
        double a, b, t, d;
        parts (src + 2 * i, a, b, t, d);
        store (dst + 2 * i, a, b, t, __builtin_fabs (b) / d);
    }
}

/** The principal roots of complex 16-bit integers: a = |z| rounded exactly, u = ⌈(a + re)/2⌉ and
    v = ⌈(a − re)/2⌉, the parts √u and ±√v rounded to nearest and saturated. */
void sqrtCI16 (const std::int16_t* src, std::int16_t* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const std::int16_t re = src[2 * i], im = src[2 * i + 1];
        std::int32_t m = wrappedSquareSum (re, im);
        if (m < 0)
            m = 2147483647;
        auto a = std::int64_t (integerSquareRoot (std::uint64_t (m)));
        if (m > a * a + a)
            ++a;
        const std::int64_t u = (a + re + 1) >> 1, v = (a - re + 1) >> 1;
        const auto rootOf = [] (std::int64_t x) { return std::int64_t (__builtin_nearbyintf (__builtin_sqrtf (float (x)))); };
        dst[2 * i] = saturated16 (rootOf (u));
        dst[2 * i + 1] = saturated16 (im < 0 ? -rootOf (v) : rootOf (v));
    }
}

/** The scaled principal roots in double precision, c = 0.5·4^−sf: the direct formula
    (√((|z| + re)·c), ±√((|z| − re)·c)) or the cancellation-free one (t = √((|z| + |re|)·c),
    e = |im|·c/t); each part limited to the 32-bit range, rounded to nearest and saturated. */
template <bool stable>
void sqrtCI16Scaled (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept
{
    const double c = __builtin_ldexp (0.5, -2 * sf);
    const auto toInt16 = [] (double v) {
        const __m128d clamped = _mm_max_sd (_mm_min_sd (_mm_set_sd (2147483647.0), _mm_set_sd (v)), _mm_set_sd (-2147483648.0));
        return saturated16 (_mm_cvtsd_si32 (clamped));
    };
    for (int i = 0; i < n; ++i)
    {
        const std::int16_t re = src[2 * i], im = src[2 * i + 1];
        const double magnitude = __builtin_sqrt (__builtin_fabs (double (wrappedSquareSum (re, im))));
        double real = 0.0, imaginary = 0.0;
        if (stable)
        {
            const double t = __builtin_sqrt ((magnitude + __builtin_fabs (double (re))) * c);
            const double e = __builtin_fabs (double (im)) * c / (t == 0.0 ? c : t);
            real = re < 0 ? e : t;
            imaginary = re < 0 ? t : e;
        }
        else
        {
            real = __builtin_sqrt ((magnitude + re) * c);
            imaginary = __builtin_sqrt ((magnitude - re) * c);
        }
        dst[2 * i] = toInt16 (real);
        dst[2 * i + 1] = toInt16 (im < 0 ? -imaginary : imaginary);
    }
}
} // namespace

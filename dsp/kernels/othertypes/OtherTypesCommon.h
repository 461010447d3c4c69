#pragma once

// The kernels of OtherTypeKernels.h, written once and compiled by each kernel set's source into
// its own anonymous namespace; only those sources include this file.

#include "dsp/kernels/othertypes/OtherTypeKernels.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
void absF64 (const double* src, double* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        std::uint64_t bits;
        std::memcpy (&bits, src + i, sizeof bits);
        bits &= 0x7FFFFFFFFFFFFFFFull;
        std::memcpy (dst + i, &bits, sizeof bits);
    }
}

template <typename T>
void absSaturated (const T* src, T* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : T (src[i] < 0 ? -src[i] : src[i]);
}

void lookupU8 (const std::uint8_t* src, std::uint8_t* dst, int n, const std::uint8_t* table) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = table[src[i]];
}

/** Two-lane partial sums: the first element alone into lane 0 when the array lies 8 bytes past a
    16-byte boundary; blocks of eight into four accumulators taking elements 0–1, 2–3, 4–5 and
    6–7, joined as (A0 + A1) + (A2 + A3); the tail by two, two, then one into lane 0; the result
    lane 1 + lane 0. */
void sumF64 (const double* src, int n, double* out) noexcept
{
    double a[4][2] = {};
    int i = 0;
    if ((reinterpret_cast<std::uintptr_t> (src) & 8) != 0)
        a[0][0] = src[i++];
    if (n - i >= 8)
    {
        for (; n - i >= 8; i += 8)
            for (int j = 0; j < 4; ++j)
            {
                a[j][0] += src[i + 2 * j];
                a[j][1] += src[i + 2 * j + 1];
            }
        for (int lane = 0; lane < 2; ++lane)
            a[0][lane] = (a[0][lane] + a[1][lane]) + (a[2][lane] + a[3][lane]);
    }
    for (; n - i >= 2; i += 2)
    {
        a[0][0] += src[i];
        a[0][1] += src[i + 1];
    }
    if (i < n)
        a[0][0] += src[i];
    *out = a[0][1] + a[0][0];
}

/** Every partial sum is an integer below 2^53, so the sums are exact. */
void sumI16 (const std::int16_t* src, double* out, int n) noexcept
{
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += src[i];
    *out = double (sum);
}

void sumCI16 (const std::int16_t* src, double* out, std::int64_t n) noexcept
{
    std::int64_t re = 0, im = 0;
    for (std::int64_t i = 0; i < n; ++i)
    {
        re += src[2 * i];
        im += src[2 * i + 1];
    }
    out[0] = double (re);
    out[1] = double (im);
}

std::int32_t roundScaledF64I32 (const double* v, int sf) noexcept
{
    const std::int64_t field = std::int64_t (1023) - sf;
    const std::uint64_t bits = std::uint64_t (field < 0 ? 0 : field > 2047 ? 2047
                                                                           : field)
                               << 52;
    double factor;
    std::memcpy (&factor, &bits, sizeof factor);
    // minsd and maxsd return their second operand when either is a NaN: min (2147483647, NaN) is
    // the NaN, and max (NaN, −2147483648) the lower bound.
    const __m128d x = _mm_mul_sd (_mm_set_sd (*v), _mm_set_sd (factor));
    const __m128d clamped = _mm_max_sd (_mm_min_sd (_mm_set_sd (2147483647.0), x), _mm_set_sd (-2147483648.0));
    return _mm_cvtsd_si32 (clamped);
}

void roundScaledC64CI32 (const double* v, std::int32_t* out, int sf) noexcept
{
    out[0] = roundScaledF64I32 (v, sf);
    out[1] = roundScaledF64I32 (v + 1, sf);
}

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

std::int16_t saturated16 (std::int64_t v) noexcept
{
    return std::int16_t (v > 32767 ? 32767 : v < -32768 ? -32768
                                                        : v);
}

/** x = re² + im² wrapped to 32 bits as the processor forms it: only (−32768, −32768) wraps. */
std::int32_t wrappedSquareSum (std::int16_t re, std::int16_t im) noexcept
{
    return std::int32_t (std::uint32_t (std::int32_t (re) * re) + std::uint32_t (std::int32_t (im) * im));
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

/** Lt replaces an element with m < L² (a NaN m keeps it), Gt one with not m ≤ L² (a NaN m too). */
template <typename T, bool greater>
bool replacedByValue (T m, T levelSquared) noexcept
{
    return greater ? ! (m <= levelSquared) : m < levelSquared;
}

template <typename T, bool greater>
void thresholdVal (const T* src, T* dst, int n, const T* level, const T* value) noexcept
{
    const T levelSquared = *level * *level;
    for (int i = 0; i < n; ++i)
    {
        const T re = src[2 * i], im = src[2 * i + 1];
        const bool replaced = replacedByValue<T, greater> (re * re + im * im, levelSquared);
        dst[2 * i] = replaced ? value[0] : re;
        dst[2 * i + 1] = replaced ? value[1] : im;
    }
}

template <bool greater>
void thresholdValC64InPlace (double* data, int n, const double* level, const double* value) noexcept
{
    const double levelSquared = *level * *level;
    for (int i = 0; i < n; ++i)
        if (replacedByValue<double, greater> (data[2 * i] * data[2 * i] + data[2 * i + 1] * data[2 * i + 1], levelSquared))
        {
            data[2 * i] = value[0];
            data[2 * i + 1] = value[1];
        }
}

/** In wrapping 32-bit arithmetic m − 1 turns the one sum that wraps (2^31) into the largest
    integer, so Lt keeps m − 1 > L² − 2 and Gt keeps m − 1 < L², exactly for every element. */
template <bool greater>
void thresholdValCI16 (const std::int16_t* src, std::int16_t* dst, int n, int level, const std::int16_t* value) noexcept
{
    const auto l = std::int16_t (level);
    const std::int32_t levelSquared = std::int32_t (l) * l;
    for (int i = 0; i < n; ++i)
    {
        const std::int16_t re = src[2 * i], im = src[2 * i + 1];
        const auto below = std::int32_t (std::uint32_t (wrappedSquareSum (re, im)) - 1u);
        const bool kept = greater ? below < levelSquared : below > levelSquared - 2;
        dst[2 * i] = kept ? re : value[0];
        dst[2 * i + 1] = kept ? im : value[1];
    }
}

/** Groups of four: when an element of a group crosses, every element is multiplied by
    f = ½·level·r·(3 − m′·r²), r the reciprocal-square-root estimate of m′ (m for a crossing element,
    L² for the others, whose factor is then within rounding of 1). From below a zero element first
    gets the level added to its real part and counts as not crossing. */
void thresholdC32 (const float* level, const float* src, float* dst, int n, int dir) noexcept
{
    const float l = *level, levelSquared = l * l, halfLevel = 0.5f * l;
    const bool fromAbove = dir == 1;
    for (int base = 0; base < n; base += 4)
    {
        const int count = n - base < 4 ? n - base : 4;
        float re[4] = {}, im[4] = {}, m[4] = {};
        bool crossing[4] = {}, any = false;
        for (int j = 0; j < count; ++j)
        {
            re[j] = src[2 * (base + j)];
            im[j] = src[2 * (base + j) + 1];
            m[j] = re[j] * re[j] + im[j] * im[j];
            crossing[j] = fromAbove ? levelSquared < m[j] : ! (levelSquared <= m[j]);
            any = any || crossing[j];
        }
        if (any)
            for (int j = 0; j < count; ++j)
            {
                if (! fromAbove && m[j] == 0.0f)
                {
                    re[j] = re[j] + l;
                    crossing[j] = false;
                }
                const float mPrime = crossing[j] ? m[j] : levelSquared;
                const float r = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (mPrime)));
                const float f = (halfLevel * r) * (3.0f - mPrime * (r * r));
                re[j] = re[j] * f;
                im[j] = im[j] * f;
            }
        if (any || src != dst)
            for (int j = 0; j < count; ++j)
            {
                dst[2 * (base + j)] = re[j];
                dst[2 * (base + j) + 1] = im[j];
            }
    }
}

void thresholdC32InPlace (const float* level, float* data, int n, int dir) noexcept
{
    thresholdC32 (level, data, data, n, dir);
}

/** A crossing element with m > 0 is multiplied by √(L²/m); from below a zero element gets the level
    as its real part. */
void thresholdC64 (const double* level, const double* src, double* dst, int n, int dir) noexcept
{
    const double l = *level, levelSquared = l * l;
    for (int i = 0; i < n; ++i)
    {
        double re = src[2 * i], im = src[2 * i + 1];
        const double m = re * re + im * im;
        const bool crossing = dir != 0 ? levelSquared < m : ! (levelSquared <= m);
        if (crossing && m > 0.0)
        {
            const double t = __builtin_sqrt (levelSquared / m);
            re = re * t;
            im = im * t;
        }
        else if (crossing && dir == 0 && m == 0.0)
        {
            re = l;
        }
        dst[2 * i] = re;
        dst[2 * i + 1] = im;
    }
}

/** A crossing element's parts become sign(c)·trunc(|c|·t + b), t = √(L²/m) with m unsigned, b a
    hair above 0 from above (the result stays within the level) and a hair below 1 from below (the
    parts round away from zero, the result reaching the level); from below (0, 0) becomes
    (level, 0). */
void thresholdCI16 (int level, const std::int16_t* src, std::int16_t* dst, int n, int dir) noexcept
{
    const auto l = std::int16_t (level);
    const std::int32_t levelSquared = std::int32_t (l) * l;
    const bool fromAbove = dir != 0;
    const double b = fromAbove ? 1.25e-11 : 0.9999999999582077;
    for (int i = 0; i < n; ++i)
    {
        std::int16_t re = src[2 * i], im = src[2 * i + 1];
        const std::int32_t m = wrappedSquareSum (re, im);
        const auto difference = std::int32_t (fromAbove ? std::uint32_t (levelSquared) - std::uint32_t (m) : std::uint32_t (m) - std::uint32_t (levelSquared));
        if (difference < 0)
        {
            if (m == 0)
            {
                re = l;
            }
            else
            {
                const double t = __builtin_sqrt (double (levelSquared) / double (std::uint32_t (m)));
                const auto scaled = [&] (std::int16_t c) {
                    const double magnitude = __builtin_trunc (__builtin_fabs (double (c)) * t + b);
                    return saturated16 (std::int64_t (c < 0 ? -magnitude : magnitude));
                };
                re = scaled (re);
                im = scaled (im);
            }
        }
        dst[2 * i] = re;
        dst[2 * i + 1] = im;
    }
}

/** The record of a set; withSseOnlyMembers is false for the AVX set. */
constexpr OtherTypeKernels otherTypeKernelsOf (bool withSseOnlyMembers) noexcept
{
    return { withSseOnlyMembers ? absF64 : nullptr,
             withSseOnlyMembers ? absSaturated<std::int16_t> : nullptr,
             withSseOnlyMembers ? absSaturated<std::int32_t> : nullptr,
             withSseOnlyMembers ? lookupU8 : nullptr,
             sumF64,
             sumI16,
             sumCI16,
             roundScaledF64I32,
             roundScaledC64CI32,
             magnitudeCI16Scaled,
             magnitudeSplitI16Scaled,
             withSseOnlyMembers ? sqrtI16Scaled : nullptr,
             withSseOnlyMembers ? sqrtU16Scaled : nullptr,
             withSseOnlyMembers ? sqrtI32I16Scaled : nullptr,
             withSseOnlyMembers ? sqrtI64I16Scaled : nullptr,
             withSseOnlyMembers ? sqrtC64 : nullptr,
             withSseOnlyMembers ? sqrtCI16 : nullptr,
             withSseOnlyMembers ? sqrtCI16Scaled<false> : nullptr,
             withSseOnlyMembers ? sqrtCI16Scaled<true> : nullptr,
             thresholdVal<float, false>,
             thresholdVal<float, true>,
             thresholdVal<double, false>,
             thresholdVal<double, true>,
             thresholdValC64InPlace<false>,
             thresholdValC64InPlace<true>,
             thresholdValCI16<false>,
             thresholdValCI16<true>,
             thresholdC32InPlace,
             thresholdC32,
             thresholdC64,
             thresholdCI16 };
}
} // namespace

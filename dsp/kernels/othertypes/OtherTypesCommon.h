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

/** min(32767, round(√m·2^−sf)) with halves to even, exactly, for m ≤ 2^31. Above the square root's
    floor y the value rounds up when it exceeds y + ½: m > (y + ½)²·4^sf for sf ≥ 0 (equality is a
    half, which goes to the even neighbour), m·4^|sf| − y² > y for sf < 0 (no half is possible). */
std::int16_t scaledMagnitude (std::uint64_t m, int sf) noexcept
{
    if (m == 0)
        return 0;
    std::uint64_t y = 0;
    if (sf >= 0)
    {
        if (sf >= 17)
            return 0;
        y = integerSquareRoot (m >> (2 * sf));
        // (y + ½)²·4^sf = (2y + 1)²·4^(sf − 1), compared as 4·m against (2y + 1)²·4^sf.
        const unsigned __int128 bound = (unsigned __int128) ((2 * y + 1) * (2 * y + 1)) << (2 * sf);
        const unsigned __int128 scaled = (unsigned __int128) m << 2;
        if (scaled > bound || (scaled == bound && y % 2 == 1))
            ++y;
    }
    else
    {
        if (sf <= -16)
            return 32767;
        const std::uint64_t widened = m << (2 * -sf);
        y = integerSquareRoot (widened);
        if (widened - y * y > y)
            ++y;
    }
    return std::int16_t (y > 32767 ? 32767 : y);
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
             magnitudeSplitI16Scaled };
}
} // namespace

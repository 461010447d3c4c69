#pragma once

// Absolute values, the byte look-up, sums and scaled rounding of other element types, and the
// 16-bit helpers of the roots and thresholds; compiled by each kernel set through OtherTypesCommon.h.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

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
    // The limits are computed here, not taken from std::numeric_limits: kernel-set code uses no
    // library templates, whose unoptimised copies would be shared between the sets.
    constexpr T highest = T ((std::uint64_t (1) << (8 * sizeof (T) - 1)) - 1);
    constexpr T lowest = T (-highest - 1);

    for (int i = 0; i < n; ++i)
        dst[i] = src[i] == lowest ? highest : T (src[i] < 0 ? -src[i] : src[i]);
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

/** min(2147483647, x) then max(·, −2147483648), rounded in the current rounding mode: minsd and
    maxsd return their second operand when either is a NaN, so min (2147483647, NaN) is the NaN
    and max (NaN, −2147483648) the lower bound. */
std::int32_t clampedRoundedI32 (double x) noexcept
{
    const __m128d clamped = _mm_max_sd (_mm_min_sd (_mm_set_sd (2147483647.0), _mm_set_sd (x)), _mm_set_sd (-2147483648.0));
    return _mm_cvtsd_si32 (clamped);
}

std::int32_t roundScaledF64I32 (const double* v, int sf) noexcept
{
    const std::int64_t field = std::int64_t (1023) - sf;
    const std::uint64_t bits = std::uint64_t (field < 0 ? 0 : field > 2047 ? 2047
                                                                           : field)
                               << 52;
    double factor;
    std::memcpy (&factor, &bits, sizeof factor);
    return clampedRoundedI32 (*v * factor);
}

void roundScaledC64CI32 (const double* v, std::int32_t* out, int sf) noexcept
{
    out[0] = roundScaledF64I32 (v, sf);
    out[1] = roundScaledF64I32 (v + 1, sf);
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
} // namespace

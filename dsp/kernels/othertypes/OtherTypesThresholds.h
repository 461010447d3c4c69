#pragma once

// Magnitude thresholds of complex elements; compiled by each kernel set through OtherTypesCommon.h.

#include "dsp/kernels/othertypes/OtherTypesBasics.h"

#include <xmmintrin.h>

#include <cstdint>

namespace
{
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
} // namespace

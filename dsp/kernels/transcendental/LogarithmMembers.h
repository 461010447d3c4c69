#pragma once

// Logarithms out of place, of doubles and of integers with scaled results, and the scale factor
// 2^−sf; compiled by each kernel set through OtherTypesCommon.h. The float and integer members run
// the set's float logarithm, so they share its results and flags.

#include "dsp/kernels/transcendental/TranscendentalKernels.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

namespace
{
/** The float logarithm over n elements in chunks of 256 on the stack: load(i) gives element i as a
    float, store(i, ln) takes its logarithm. Returns the flags of the first chunk that met a zero or
    a negative element, so they name the first such element of all n. */
template <typename Load, typename Store>
int lnInChunks (int n, Load load, Store store) noexcept
{
    constexpr int chunk = 256;
    alignas (16) float values[chunk];
    alignas (16) unsigned char work[chunk * VENDRIL_KERNEL_SET::lnWorkBytesPerElement];
    int flags = 0;
    for (int base = 0; base < n; base += chunk)
    {
        const int count = n - base < chunk ? n - base : chunk;
        for (int k = 0; k < count; ++k)
            values[k] = load (base + k);
        const int chunkFlags = VENDRIL_KERNEL_SET::kernLnF32 (values, count, work);
        if (flags == 0)
            flags = chunkFlags;
        for (int k = 0; k < count; ++k)
            store (base + k, values[k]);
    }
    return flags;
}

/** dst[i] = ln src[i], the in-place logarithm's results and flags; the caller's work area is not
    needed. src and dst the same array or disjoint. */
int lnF32OutOfPlace (const float* src, float* dst, int n, void*) noexcept
{
    return lnInChunks (
        n, [src] (int i) { return src[i]; }, [dst] (int i, float ln) { dst[i] = ln; });
}

/** 2^−sf as the bit pattern 0x3F800000 − sf·2^23, exact for −127 ≤ sf ≤ 126, unchecked. */
void scaleFactorF32 (int sf, float* out) noexcept
{
    const std::uint32_t bits = 0x3F800000u - (std::uint32_t (sf) << 23);
    std::memcpy (out, &bits, sizeof bits);
}

/** Logarithms of doubles by their upper words h: h < 0 (negative numbers, −0, −∞, negative NaNs)
    give the NaN `negative` and flag 4, h = 0 (+0 and the subnormals below 2^−1042) −∞ and flag 2,
    h ≥ 0x7FF00000 (+∞ and positive NaNs) +∞; every other double the library's ln in double
    precision. The flags name the first special element. */
template <typename Out>
int lnF64To (const double* src, Out* dst, int n, Out negative) noexcept
{
    int flags = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint64_t bits;
        std::memcpy (&bits, src + i, sizeof bits);
        const auto h = std::int32_t (bits >> 32);
        int special = 0;
        if (h < 0)
            dst[i] = negative, special = VENDRIL_KERNEL_SET::lnFlagNegative;
        else if (h == 0)
            dst[i] = Out (-__builtin_inf()), special = VENDRIL_KERNEL_SET::lnFlagZero;
        else if (h >= 0x7FF00000)
            dst[i] = Out (__builtin_inf());
        else
            dst[i] = Out (__builtin_log (src[i]));
        if (flags == 0)
            flags = special;
    }
    return flags;
}

int lnF64 (const double* src, double* dst, int n) noexcept
{
    const std::uint64_t nanBits = 0xFFF8000000000000ull;
    double nan;
    std::memcpy (&nan, &nanBits, sizeof nan);
    return lnF64To (src, dst, n, nan);
}

int lnF64F32 (const double* src, float* dst, int n) noexcept
{
    const std::uint32_t nanBits = 0xFFC00000u;
    float nan;
    std::memcpy (&nan, &nanBits, sizeof nan);
    return lnF64To (src, dst, n, nan);
}

/** ln of integers converted to float, times `factor` in single precision, limited to
    [low, high] and converted in the current rounding mode; zero and negative elements give
    `lowest`. */
template <typename In, typename Out>
int lnIntegersScaled (const In* src, Out* dst, int n, float factor, float low, float high, Out lowest) noexcept
{
    return lnInChunks (
        n, [src] (int i) { return float (src[i]); },
        [src, dst, factor, low, high, lowest] (int i, float ln) {
            const float scaled = ln * factor;
            const float limited = scaled < low ? low : scaled > high ? high
                                                                     : scaled;
            dst[i] = src[i] > 0 ? Out (_mm_cvtss_si32 (_mm_set_ss (limited))) : lowest;
        });
}

/** dst[i] = ln(src[i])·*scale, limited to ±2147483520; the work area's first 32 bytes receive four
    copies of the scale and four of scale·ln 2. */
int lnI32Scaled (const std::int32_t* src, std::int32_t* dst, int n, const float* scale, void* work) noexcept
{
    float* constants = static_cast<float*> (work);
    for (int k = 0; k < 4; ++k)
        constants[k] = *scale, constants[4 + k] = *scale * 0.693147182f;
    return lnIntegersScaled (src, dst, n, *scale, -2147483520.0f, 2147483520.0f, std::int32_t (-2147483647 - 1));
}

int lnI32ScaledInPlace (std::int32_t* data, int n, const float* scale, void* work) noexcept
{
    return lnI32Scaled (data, data, n, scale, work);
}

/** dst[i] = ln(src[i])·2^−sf, rounded and saturated to 16 bits. */
template <typename In>
int lnToI16Scaled (const In* src, std::int16_t* dst, int n, int sf, void*) noexcept
{
    float factor;
    scaleFactorF32 (sf, &factor);
    return lnIntegersScaled (src, dst, n, factor, -32768.0f, 32767.0f, std::int16_t (-32768));
}

int lnI16ScaledInPlace (std::int16_t* data, int n, int sf, void* work) noexcept
{
    return lnToI16Scaled (data, data, n, sf, work);
}
} // namespace

#pragma once

#include <cstdint>

/** Kernels of element types other than float that nothing in the system calls: absolute values of
    doubles and 16- and 32-bit integers and a byte table look-up (SSE sets only; null in the AVX
    set), and sums of doubles, 16-bit integers and complex 16-bit integers with the scaled rounding
    of doubles to 32-bit integers (every set). None tests its arguments: valid pointers, n ≥ 1, and
    src and dst the same array or disjoint. */
struct OtherTypeKernels
{
    /** dst[i] = src[i] with the sign bit cleared (−0 gives +0, a NaN keeps its payload). */
    void (*absF64) (const double* src, double* dst, int n) noexcept;
    /** dst[i] = |src[i]|, saturated: the most negative value gives the largest. */
    void (*absI16) (const std::int16_t* src, std::int16_t* dst, int n) noexcept;
    void (*absI32) (const std::int32_t* src, std::int32_t* dst, int n) noexcept;
    /** dst[i] = table[src[i]]; every byte is read before it is written. */
    void (*lookupU8) (const std::uint8_t* src, std::uint8_t* dst, int n, const std::uint8_t* table) noexcept;

    /** *out = the sum of the n doubles in a fixed order of two-lane partial sums, which fixes the
        rounding (see OtherTypesCommon.h). */
    void (*sumF64) (const double* src, int n, double* out) noexcept;
    /** The exact sums of n 16-bit integers, and of the real and the imaginary parts of n complex
        16-bit integers (interleaved pairs). */
    void (*sumI16) (const std::int16_t* src, double* out, int n) noexcept;
    void (*sumCI16) (const std::int16_t* src, double* out, std::int64_t n) noexcept;
    /** round(clamp(v·2^−sf)) to a 32-bit integer in the current rounding mode: the factor is the
        double with exponent field 1023 − sf limited to 0 … 2047 and no fraction, the clamp
        min(2147483647, ·) then max(·, −2147483648), so a NaN gives −2147483648. */
    std::int32_t (*roundScaledF64I32) (const double* v, int sf) noexcept;
    void (*roundScaledC64CI32) (const double* v, std::int32_t* out, int sf) noexcept;

    /** dst[i] = min(32767, round(√(re² + im²)·2^−sf)), halves to even, for every sf: of n complex
        16-bit integers (interleaved pairs), and of the same values given as two arrays. */
    void (*magnitudeCI16Scaled) (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept;
    void (*magnitudeSplitI16Scaled) (const std::int16_t* re, const std::int16_t* im, std::int16_t* dst, int n, int sf) noexcept;
};

namespace kernAvx
{
extern const OtherTypeKernels otherTypeKernels;
}
namespace kernSse4
{
extern const OtherTypeKernels otherTypeKernels;
}
namespace kernSse3
{
extern const OtherTypeKernels otherTypeKernels;
}
namespace kernSse2
{
extern const OtherTypeKernels otherTypeKernels;
}

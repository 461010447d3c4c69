#pragma once

#include <cstdint>

/** Kernels that nothing in the system calls, mostly of element types other than float: absolute
    values of doubles and 16- and 32-bit integers and a byte table look-up (SSE sets only; null in
    the AVX set), sums of doubles, 16-bit integers and complex 16-bit integers with the scaled
    rounding of doubles to 32-bit integers (every set), and the further members of the families
    whose float members the system uses. None tests its arguments: valid pointers, n ≥ 1, and src
    and dst the same array or disjoint. */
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

    /** SSE sets only: dst[i] = min(largest, round(√max(src[i], 0)·2^−sf)), halves to even, for
        every sf (largest 32767, or 65535 for the unsigned member). The signed members return
        nonzero when an element was negative, else 0. */
    int (*sqrtI16Scaled) (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept;
    void (*sqrtU16Scaled) (const std::uint16_t* src, std::uint16_t* dst, int n, int sf) noexcept;
    int (*sqrtI32I16Scaled) (const std::int32_t* src, std::int16_t* dst, int n, int sf) noexcept;
    int (*sqrtI64I16Scaled) (const std::int64_t* src, std::int16_t* dst, int n, int sf) noexcept;

    /** SSE sets only: principal square roots (real part not negative, the imaginary part's sign
        that of the element's, −0 counting as positive, so −4 − 0i gives +2i) of complex doubles,
        and of complex 16-bit integers rounded to nearest and saturated, unscaled or times 2^−sf by
        the direct or the cancellation-free formula. */
    void (*sqrtC64) (const double* src, double* dst, int n) noexcept;
    void (*sqrtCI16) (const std::int16_t* src, std::int16_t* dst, int n) noexcept;
    void (*sqrtCI16Scaled) (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept;
    void (*sqrtCI16ScaledStable) (const std::int16_t* src, std::int16_t* dst, int n, int sf) noexcept;

    /** Magnitude thresholds of complex elements (every set), m = re² + im² in the element's own
        arithmetic against L² = level·level. Lt: the value replaces an element with m < L² (a NaN m
        keeps it); Gt: the value replaces an element with m > L² (a NaN m is replaced). For 16-bit
        parts m is exact, the wrapped sum of (−32768, −32768) counting above every L². The in-place
        members store only replaced elements. */
    void (*thresholdLtValC32) (const float* src, float* dst, int n, const float* level, const float* value) noexcept;
    void (*thresholdGtValC32) (const float* src, float* dst, int n, const float* level, const float* value) noexcept;
    void (*thresholdLtValC64) (const double* src, double* dst, int n, const double* level, const double* value) noexcept;
    void (*thresholdGtValC64) (const double* src, double* dst, int n, const double* level, const double* value) noexcept;
    void (*thresholdLtValC64InPlace) (double* data, int n, const double* level, const double* value) noexcept;
    void (*thresholdGtValC64InPlace) (double* data, int n, const double* level, const double* value) noexcept;
    void (*thresholdLtValCI16) (const std::int16_t* src, std::int16_t* dst, int n, int level, const std::int16_t* value) noexcept;
    void (*thresholdGtValCI16) (const std::int16_t* src, std::int16_t* dst, int n, int level, const std::int16_t* value) noexcept;
    /** Clipping: an element beyond the level is scaled to the level's magnitude, its phase kept;
        from above (dir 1 for the single-precision members, any dir but 0 for the others) or from
        below, where a zero element becomes (level, 0) (the double member keeps its imaginary
        part). Single precision works on groups of four consecutive elements: a group with a
        crossing element is multiplied by reciprocal-square-root factors, which leave its other
        elements within rounding of unchanged. */
    void (*thresholdC32InPlace) (const float* level, float* data, int n, int dir) noexcept;
    void (*thresholdC32) (const float* level, const float* src, float* dst, int n, int dir) noexcept;
    void (*thresholdC64) (const double* level, const double* src, double* dst, int n, int dir) noexcept;
    void (*thresholdCI16) (int level, const std::int16_t* src, std::int16_t* dst, int n, int dir) noexcept;

    /** SSE sets only: integer divisions, the quotient times 2^−sf rounded in the current rounding
        mode and saturated to the destination type. A zero divisor gives 0 for a zero dividend,
        else the limit of the dividend's sign (0 in both parts for complex elements; 65535 for
        the constant over an element), and makes the result nonzero. The 16-bit division of the
        SSE4 set multiplies by a refined reciprocal estimate, the others divide exactly (double
        precision; single for 16- and 8-bit elements). */
    int (*divI32Scaled) (const std::int32_t* divisor, const std::int32_t* dividend, std::int32_t* dst, int n, int sf) noexcept;
    int (*divI16Scaled) (const std::int16_t* divisor, const std::int16_t* dividend, std::int16_t* dst, int n, int sf) noexcept;
    int (*divCI16Scaled) (const std::int16_t* divisor, const std::int16_t* dividend, std::int16_t* dst, int n, int sf) noexcept;
    void (*divConstI16Scaled) (const std::int16_t* src, std::int16_t value, std::int16_t* dst, int n, int sf) noexcept;
    void (*divConstCI16Scaled) (const std::int16_t* src, std::int32_t value, std::int16_t* dst, int n, int sf) noexcept;
    int (*divU8Scaled) (const std::uint8_t* divisor, const std::uint8_t* dividend, std::uint8_t* dst, int n, int sf) noexcept;
    void (*divConstU8Scaled) (const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, int n, int sf) noexcept;
    int (*constDivU16) (const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, int n) noexcept;
    int (*divI32I16Scaled) (const std::int16_t* divisor, const std::int32_t* dividend, std::int16_t* dst, int n, int sf) noexcept;

    /** SSE sets only: quotients of doubles (blocks of eight through shared reciprocals, rounded
        to a multiple of 4 units in the last place; a zero divisor gives infinity with the
        dividend's sign, NaN for a zero or NaN dividend), of complex doubles and of complex floats
        (a zero modulus gives NaN in both parts), the square roots of doubles (nonzero when an input
        was negative or NaN) and the principal roots of complex floats. */
    void (*divF64) (const double* divisor, const double* dividend, double* dst, int n) noexcept;
    void (*divC64) (const double* divisor, const double* dividend, double* dst, int n) noexcept;
    void (*divC32) (const float* divisor, const float* dividend, float* dst, int n) noexcept;
    int (*sqrtF64) (const double* src, double* dst, int n) noexcept;
    void (*sqrtC32) (const float* src, float* dst, int n) noexcept;
    /** SSE sets only: dst[i] = *value / src[i] by the reciprocal estimate of the float division
        (within 2 ulp); a zero element gives ±∞ with the sign of *value, or 0x7FC00000 for a zero or
        NaN *value, and makes the result nonzero. */
    int (*constDivF32) (const float* src, const float* value, float* dst, int n) noexcept;

    /** Extrema. A NaN never becomes the extremum and never hides one (a vector of NaNs gives
        element 0); ties keep the first occurrence. The element-wise minimum writes dst[i] = src[i]
        only where src[i] < dst[i]. */
    void (*minEveryF32) (const float* src, float* dst, int n) noexcept;
    void (*maxF64) (const double* src, int n, double* value) noexcept;
    void (*minF64) (const double* src, int n, double* value) noexcept;
    void (*maxI16) (const std::int16_t* src, int n, std::int16_t* value) noexcept;
    void (*minI16) (const std::int16_t* src, int n, std::int16_t* value) noexcept;
    /** SSE sets only: the extremum and the index of its first occurrence. */
    void (*maxIndxF64) (const double* src, int n, double* value, int* index) noexcept;
    void (*minIndxF64) (const double* src, int n, double* value, int* index) noexcept;
    /** SSE sets only: the extremum of a 16-byte aligned block of n 16-bit integers (n a multiple
        of 16), sign-extended, and the index of the first element of block[0..bound) equal to a
        value, bound when there is none; nothing past block[bound − 1] is read. */
    int (*maxBlockI16) (const std::int16_t* block, int n) noexcept;
    int (*minBlockI16) (const std::int16_t* block, int n) noexcept;
    int (*findFirstI16) (const std::int16_t* block, int bound, std::int16_t value) noexcept;

    /** Thresholds of real elements, each defined by the comparison it makes (a NaN compares
        false). LtVal: x where level ≤ x, else the value; GtVal: the value where level < x, else
        x (16-bit: the value where x < level, resp. x > level). LtValGtVal: valueLt unless
        levelLt ≤ x, valueGt where levelGt < x, the bitwise OR of both values where both hold
        (only when levelLt > levelGt), else x. Integer levels and values come by value, 16-bit
        ones in the low halves of their arguments. */
    void (*thresholdLtValF64) (const double* src, double* dst, int n, const double* level, const double* value) noexcept;
    void (*thresholdGtValF64) (const double* src, double* dst, int n, const double* level, const double* value) noexcept;
    void (*thresholdLtValF64InPlace) (double* data, int n, const double* level, const double* value) noexcept;
    void (*thresholdGtValF64InPlace) (double* data, int n, const double* level, const double* value) noexcept;
    void (*thresholdLtValI16) (const std::int16_t* src, std::int16_t* dst, int n, int level, int value) noexcept;
    void (*thresholdGtValI16) (const std::int16_t* src, std::int16_t* dst, int n, int level, int value) noexcept;
    void (*thresholdLtValGtValF32InPlace) (float* data, int n, const float* levelLt, const float* valueLt, const float* levelGt,
                                           const float* valueGt) noexcept;
    void (*thresholdLtValGtValF32) (const float* src, float* dst, int n, const float* levelLt, const float* valueLt,
                                    const float* levelGt, const float* valueGt) noexcept;
    void (*thresholdLtValGtValF64InPlace) (double* data, int n, const double* levelLt, const double* valueLt,
                                           const double* levelGt, const double* valueGt) noexcept;
    void (*thresholdLtValGtValF64) (const double* src, double* dst, int n, const double* levelLt, const double* valueLt,
                                    const double* levelGt, const double* valueGt) noexcept;
    void (*thresholdLtValGtValI16InPlace) (std::int16_t* data, int n, int levelLt, int valueLt, int levelGt, int valueGt) noexcept;
    void (*thresholdLtValGtValI16) (const std::int16_t* src, std::int16_t* dst, int n, int levelLt, int valueLt, int levelGt,
                                    int valueGt) noexcept;
    void (*thresholdLtValGtValI32InPlace) (std::int32_t* data, int n, int levelLt, int valueLt, int levelGt, int valueGt) noexcept;
    void (*thresholdLtValGtValI32) (const std::int32_t* src, std::int32_t* dst, int n, int levelLt, int valueLt, int levelGt,
                                    int valueGt) noexcept;
    /** Clipping of 32-bit integers: Lt gives max(x, level), Gt min(x, level). */
    void (*thresholdLtI32InPlace) (std::int32_t* data, int n, std::int32_t level) noexcept;
    void (*thresholdLtI32) (const std::int32_t* src, std::int32_t* dst, int n, std::int32_t level) noexcept;
    void (*thresholdGtI32InPlace) (std::int32_t* data, int n, std::int32_t level) noexcept;
    void (*thresholdGtI32) (const std::int32_t* src, std::int32_t* dst, int n, std::int32_t level) noexcept;
    /** Clipping with a direction, the level first: from above (x where x < level, else the level)
        for dir 1 (floats, SSE sets only) or any dir but 0 (doubles, 16-bit integers), else from
        below (x where x > level, else the level). A NaN gives the level, except the last element
        of the out-of-place double member when it is left alone after its pairs: it stays NaN. */
    void (*thresholdF32InPlace) (const float* level, float* data, int n, int dir) noexcept;
    void (*thresholdF32) (const float* level, const float* src, float* dst, int n, int dir) noexcept;
    void (*thresholdF64InPlace) (const double* level, double* data, int n, int dir) noexcept;
    void (*thresholdF64) (const double* level, const double* src, double* dst, int n, int dir) noexcept;
    void (*thresholdI16) (int level, const std::int16_t* src, std::int16_t* dst, int n, int dir) noexcept;
    /** By magnitude, level > 0. LtAbs: the sign of x joined to the larger of |x| and the level
        (a NaN and both zeros take the level with their sign bit; integers: x where |x| ≥ level,
        else ±level, 0 giving +level and the most negative integer kept). GtAbs (the float and
        double members at the SSE sets only): max(min(x, level), −level), a NaN giving the level. */
    void (*thresholdLtAbsF32) (const float* src, float* dst, int n, const float* level) noexcept;
    void (*thresholdGtAbsF32) (const float* src, float* dst, int n, const float* level) noexcept;
    void (*thresholdLtAbsF64) (const double* src, double* dst, int n, const double* level) noexcept;
    void (*thresholdGtAbsF64) (const double* src, double* dst, int n, const double* level) noexcept;
    void (*thresholdLtAbsI16) (const std::int16_t* src, std::int16_t* dst, int n, int level) noexcept;
    void (*thresholdGtAbsI16) (const std::int16_t* src, std::int16_t* dst, int n, int level) noexcept;
    void (*thresholdLtAbsI32) (const std::int32_t* src, std::int32_t* dst, int n, int level) noexcept;
    void (*thresholdGtAbsI32) (const std::int32_t* src, std::int32_t* dst, int n, int level) noexcept;

    /** dst[k] = a[k]·b[k] as complex numbers (m pairs; dst may be a or b). */
    void (*mulC32OutOfPlace) (const float* a, const float* b, float* dst, int m) noexcept;
    /** SSE3 and SSE2 sets only: dot products Σ a[i]·b[i] of n elements, complex ones without
        conjugation and written as (re, im), with sums of the result type (F32ToF64 widens the
        floats to double; integer sums are exact). The Factor members multiply the double sums by
        *factor, limit them to 32-bit integers and round to nearest; a NaN gives −2147483648. The
        16-bit sum has a form that aligns its first operand and one that does not; their results
        are the same. */
    void (*dotF32ToF64) (const float* a, const float* b, int n, double* out) noexcept;
    void (*dotF32C32ToC64) (const float* a, const float* b, int n, double* out) noexcept;
    void (*dotC32ToC64) (const float* a, const float* b, int n, double* out) noexcept;
    void (*dotF32C32) (const float* a, const float* b, int n, float* out) noexcept;
    void (*dotC32) (const float* a, const float* b, int n, float* out) noexcept;
    void (*dotF64) (const double* a, const double* b, int n, double* out) noexcept;
    void (*dotF64C64) (const double* a, const double* b, int n, double* out) noexcept;
    void (*dotC64) (const double* a, const double* b, int n, double* out) noexcept;
    void (*dotI32Factor) (const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out, const double* factor) noexcept;
    void (*dotI32CI32Factor) (const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out, const double* factor) noexcept;
    void (*dotCI32Factor) (const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out, const double* factor) noexcept;
    void (*dotI16I32Factor) (const std::int16_t* a, const std::int32_t* b, int n, std::int32_t* out, const double* factor) noexcept;
    void (*dotI16ToI64) (const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out) noexcept;
    void (*dotI16ToI64Unaligned) (const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out) noexcept;
    void (*dotI16CI16ToCI64) (const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out) noexcept;
    void (*dotCI16ToCI64) (const std::int16_t* a, const std::int16_t* b, int n, std::int64_t* out) noexcept;

    /** The phases atan2(im[i], re[i]) of separate real and imaginary arrays, bit for bit those of
        the float phase kernel on the interleaved pairs. */
    void (*phaseSplitF32) (const float* re, const float* im, float* dst, int n) noexcept;
    /** SSE sets only: magnitudes √(re² + im²). Split floats and 16-bit pairs by the reciprocal-
        square-root estimate and one Newton step (about 22 bits; a zero sum gives 0; 16-bit sums
        are exact, the one that wraps counting as 2^31); doubles exactly; 32-bit pairs exactly in
        double, times 2^−sf (−1023 ≤ sf ≤ 1022), limited to 2147483647 and rounded to nearest in
        every rounding mode. */
    void (*magnitudeSplitF32) (const float* re, const float* im, float* dst, int n) noexcept;
    void (*magnitudeC64) (const double* src, double* dst, int n) noexcept;
    void (*magnitudeSplitF64) (const double* re, const double* im, double* dst, int n) noexcept;
    void (*magnitudeCI16F32) (const std::int16_t* src, float* dst, int n) noexcept;
    void (*magnitudeCI32Scaled) (const std::int32_t* src, std::int32_t* dst, int n, int sf) noexcept;
    /** SSE sets only: the real and the imaginary sums of n complex elements, of floats by the
        blocked float sum (single-precision runs folded into double), of floats widened to double
        and of doubles; the one-pass sample standard deviation of doubles (0 when n·Q − S² is not
        above 0), and of 16-bit integers from exact sums, times 2^−sf, limited to 2147483647 and
        rounded. */
    void (*sumBlockedC32) (const float* src, int n, double out[2]) noexcept;
    void (*sumDoubleC32) (const float* src, int n, double out[2]) noexcept;
    void (*sumC64) (const double* src, int n, double out[2]) noexcept;
    void (*stdDevF64) (const double* src, int n, double* out) noexcept;
    void (*stdDevI16Scaled) (const std::int16_t* src, int n, std::int32_t* out, int sf) noexcept;

    /** Logarithms, returning the flags of the float logarithm (2 when the first zero or negative
        element is +0, 4 when it is negative, else 0). Out of place (SSE sets only; the work area is
        not used): the float logarithm's results. Doubles: ln in double precision, rounded to float
        by the F32 form; by the upper word h, h < 0 gives a NaN (0xFFF8000000000000, float
        0xFFC00000) and 4, h = 0 (+0, the smallest subnormals) −∞ and 2, h ≥ 0x7FF00000 (+∞,
        positive NaNs) +∞. Integers: the float logarithm of the converted element times *scale
        (limited to ±2147483520; the work area's first 32 bytes receive four copies of the scale
        and four of scale·ln 2) or times 2^−sf (saturated to 16 bits), converted in the current
        rounding mode; zero and negative elements give the lowest integer. */
    int (*lnF32OutOfPlace) (const float* src, float* dst, int n, void* work) noexcept;
    int (*lnF64) (const double* src, double* dst, int n) noexcept;
    int (*lnF64F32) (const double* src, float* dst, int n) noexcept;
    /** *out = 2^−sf as the bit pattern 0x3F800000 − sf·2^23 (exact for −127 ≤ sf ≤ 126). */
    void (*scaleFactorF32) (int sf, float* out) noexcept;
    int (*lnI32Scaled) (const std::int32_t* src, std::int32_t* dst, int n, const float* scale, void* work) noexcept;
    int (*lnI32ScaledInPlace) (std::int32_t* data, int n, const float* scale, void* work) noexcept;
    int (*lnI32I16Scaled) (const std::int32_t* src, std::int16_t* dst, int n, int sf, void* work) noexcept;
    int (*lnI16Scaled) (const std::int16_t* src, std::int16_t* dst, int n, int sf, void* work) noexcept;
    int (*lnI16ScaledInPlace) (std::int16_t* data, int n, int sf, void* work) noexcept;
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

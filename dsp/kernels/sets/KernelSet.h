#pragma once

#include <cstdint>

/** The validating entry points of one kernel set, as the vector layer binds them. Every entry
    tests its pointers first (KernelStatus::nullPointer), then its counts (badCount), and writes
    nothing when it refuses; warnings (zeroDivisor, negativeSquareRoot) leave every result written.
    Counts are elements of float, bytes for the byte entries. The entries take no locks, allocate
    nothing and may run on any thread; a set may only be called on a processor that has every
    feature in requiredFeatures (kernelSetSupported). */
struct KernelSet
{
    const char* name;
    /** CpuFeature bits the set's instructions need. */
    std::uint64_t requiredFeatures;

    /** Clears the 4·n bytes of v; badCount also when 4·n does not fit in 31 bits. */
    int (*zeroF32) (float* v, int n) noexcept;
    /** Clears n bytes. */
    int (*zeroBytes) (void* block, int n) noexcept;
    /** Copies n bytes; source and destination are the same block or do not overlap. */
    int (*copyBytes) (const void* src, void* dst, int n) noexcept;

    /** In place: v[i] = value unless level ≤ v[i], so a NaN element becomes the value too. */
    int (*thresholdLt) (float* v, int n, float level, float value) noexcept;
    /** In place: v[i] = value where level < v[i]; other elements (NaN included) keep their bits. */
    int (*thresholdGt) (float* v, int n, float level, float value) noexcept;

    /** v[i] += c; c == ±0 returns at once without touching v. */
    int (*addConst) (float c, float* v, int n) noexcept;
    /** v[i] *= c; c == 1 returns at once, c == ±0 writes +0 to every element. */
    int (*scale) (float c, float* v, int n) noexcept;
    /** dst[i] = dst[i] + src[i]. */
    int (*add) (const float* src, float* dst, int n) noexcept;
    /** dst[i] = dst[i] − src[i]. */
    int (*subtract) (const float* src, float* dst, int n) noexcept;
    /** dst[i] = dst[i] · src[i]. */
    int (*multiply) (const float* src, float* dst, int n) noexcept;
    /** dst[i] = dst[i] + fl(a[i] · b[i]), the product rounded before the sum. */
    int (*addProduct) (const float* a, const float* b, float* dst, int n) noexcept;

    /** dst[i] = dst[i] / src[i] from the reciprocal estimate (within 2 ulp); zeroDivisor when a
        divisor compared equal to zero. The sets differ in the zero-divisor NaN and in the
        neighbours of a zero divisor (kernDivLoopF32 of dsp/kernels/division/DivisionKernels.h). */
    int (*divide) (const float* src, float* dst, int n) noexcept;
    /** dst[i] = dividend[i] / divisor[i]; the same rules, all three pointers checked. */
    int (*div) (const float* divisor, const float* dividend, float* dst, int n) noexcept;
    /** v[i] = √v[i]; negativeSquareRoot when an element compared below zero. */
    int (*squareRoot) (float* v, int n) noexcept;
    /** Clears bit 31 of every element. */
    int (*absolute) (float* v, int n) noexcept;

    /** v[i] = e^v[i] within 5 ulp: +0 at or below −87.3365021, +∞ only where e^x overflows.
        Clears the invalid, denormal, divide-by-zero, overflow and underflow flags of the SSE
        status register, whoever raised them. */
    int (*exponential) (float* v, int n) noexcept;
    /** v[i] = ln v[i] in chunks of 256: +0 gives −∞, negatives and −0 the NaN 0xFFC00000, +∞ gives
        +∞. The first zero or negative element in address order decides the warning: logOfZero or
        logOfNegative; every element is written either way. */
    int (*logarithm) (float* v, int n) noexcept;
    /** *out = the mean; hint 1 sums floats over blocks folded into double, any other value sums
        in double. */
    int (*mean) (const float* v, int n, float* out, int hint) noexcept;
    /** *out = the sample standard deviation (divisor n − 1) in one pass, 0 for a constant vector
        and for an ∞ or NaN element; badCount for n < 2. The same hints. */
    int (*stdDev) (const float* v, int n, float* out, int hint) noexcept;
    /** The largest (smallest) element and the index of its first occurrence; a null index asks
        for the value alone. NaN elements are never the result unless all are (then element 0). */
    int (*maxWithIndex) (const float* v, int n, float* value, int* index) noexcept;
    int (*minWithIndex) (const float* v, int n, float* value, int* index) noexcept;
    /** The largest (smallest) element alone, the same NaN rule. */
    int (*maxValue) (const float* v, int n, float* value) noexcept;
    int (*minValue) (const float* v, int n, float* value) noexcept;
    /** dst[i] = src[i] where src[i] > dst[i]: on ties and NaNs dst keeps its value. */
    int (*maxEvery) (const float* src, float* dst, int n) noexcept;
    /** out[k] = √(re² + im²) of count interleaved pairs, within 4 ulp; out may be in itself. */
    int (*magnitude) (const float* in, float* out, int count) noexcept;
    /** out[k] = atan2(im, re) of count interleaved pairs, within 4e-7 rad, never a NaN for
        non-NaN parts; (±0, ±0) gives +0. Clears the invalid and underflow flags. */
    int (*phase) (const float* in, float* out, int count) noexcept;
    /** *out = Σ a[i]·b[i] accumulated in single precision. */
    int (*dotProduct) (const float* a, const float* b, int n, float* out) noexcept;
    /** dst = src · dst over a packed real spectrum of m floats: element 0 (and for an even m
        element 1) as reals, the pairs after them as complex numbers. */
    int (*multiplyPacked) (const float* src, float* dst, int m) noexcept;
    /** sinOut[i] = sin in[i], cosOut[i] = cos in[i], each within 2 ulp of the exact value; the
        outputs may be the input. Groups of 8 whose lanes all lie within 10000 in magnitude take a
        fast path (the SSE sets' is the portable kernSinCosF32Checked's, bit for bit), other groups
        and the SSE sets' last n mod 8 elements beyond the limit the accurate path of SinCos.h.
        An infinity gives NaN, NaN and infiniteSinCosInput, a NaN gives NaN without a status.
        The AVX entry alone tests the count (badCount) before the pointers. */
    int (*sinCos) (const float* in, float* sinOut, float* cosOut, int n) noexcept;
    /** out[i] = in[i] wrapped into (−π, π] by the portable formula, bit for bit: floor(b·−1/(2π))·2π
        + b + π with b = in[i] + π, and one exact turn more where rounding left the result outside.
        out may be in. */
    int (*wrapPhase) (const float* in, float* out, int n) noexcept;
    /** dst += a · b over a packed spectrum of `pairs` pairs: pair 0 as two reals, the others as
        complex numbers, each part the plain expression (products rounded before their sums) so
        the result is the portable one bit for bit; any pair count, odd ones included. */
    int (*addProductPacked) (const float* a, const float* b, float* dst, int pairs) noexcept;
};

namespace kernAvx
{
extern const KernelSet entryPoints;
}
namespace kernSse4
{
extern const KernelSet entryPoints;
}
namespace kernSse3
{
extern const KernelSet entryPoints;
}
/** The SSE3 set built from instructions no newer than SSE2. */
namespace kernSse2
{
extern const KernelSet entryPoints;
}

/** True when the processor has every feature the set needs. */
bool kernelSetSupported (const KernelSet& set);

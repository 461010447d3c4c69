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

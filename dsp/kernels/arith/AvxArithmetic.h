#pragma once

/** The AVX set's element-wise entries (only kernel sources of the AVX set include this). Add,
    subtract, multiply, add constant, scale, absolute value and threshold above are computed by
    the entries themselves in the AVX loop shape: all scalar for a destination off a 4-byte
    boundary or fewer than head + 16 elements, else a scalar head to the destination's 32-byte
    boundary, blocks of 16 in two 8-lane vectors and a scalar tail. Pointers are tested first
    (KernelStatus::nullPointer), then counts (badCount); arithmetic is never fused. */
namespace kernAvx
{
int kernAddF32Checked (const float* src, float* dst, int n) noexcept;
int kernSubF32Checked (const float* src, float* dst, int n) noexcept;
int kernMulF32Checked (const float* src, float* dst, int n) noexcept;
/** c == ±0 returns at once. */
int kernAddConstF32Checked (float c, float* v, int n) noexcept;
/** c == 1 returns at once; c == ±0 clears the array through kernZeroF32Checked. */
int kernScaleF32Checked (float c, float* v, int n) noexcept;
int kernAbsF32Checked (float* v, int n) noexcept;
/** v[i] = value where level < v[i]; blocks store through a mask, so elements that are not above
    the level (NaNs, −0) are never written. */
int kernThresholdGtF32Checked (float* v, int n, float level, float value) noexcept;

/** dst[i] += fl(a[i] · b[i]); prefetches 256 bytes ahead when the three arrays exceed 32 KB. */
void kernAddProductF32 (const float* a, const float* b, float* dst, int n) noexcept;
/** The loop of kernAddProductF32 with the prefetch distances in bytes of a, b and dst (0: none):
    a masked head to dst's 64-byte boundary, 32 or 16 elements per iteration, a masked end. Lanes
    beyond the count are neither read nor written. */
void kernAddProductLoopF32 (const float* a, const float* b, float* dst, int n, int distanceA, int distanceB, int distanceDst) noexcept;
int kernAddProductF32Checked (const float* a, const float* b, float* dst, int n) noexcept;
} // namespace kernAvx

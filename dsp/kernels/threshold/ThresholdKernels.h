#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** Threshold and absolute-value kernels of the set being compiled (only kernel sources include
    this). They test nothing: n ≥ 1, valid pointers, src and dst the same array or disjoint. Each
    runs the aligned-destination loop: single elements until the destination is on a 16-byte
    boundary (or has bits 2 and 3 clear when it is not float-aligned), blocks in one of three
    alignment variants, then steps of half the block down to one element. */
namespace VENDRIL_KERNEL_SET
{
/** dst[i] = src[i] when *level ≤ src[i], else *value (a NaN becomes the value); blocks of 8. */
void kernThresholdLtValF32 (const float* src, float* dst, int n, const float* level, const float* value) noexcept;

#if ! defined(__AVX__)
/** dst[i] = *value when *level < src[i], else src[i] (a NaN stays); blocks of 8. The AVX set
    computes this rule in its entry point. */
void kernThresholdGtValF32 (const float* src, float* dst, int n, const float* level, const float* value) noexcept;

/** dst[i] = src[i] with the sign bit cleared; blocks of 16. The AVX set computes it in its entry
    point. */
void kernAbsF32 (const float* src, float* dst, int n) noexcept;
#endif
} // namespace VENDRIL_KERNEL_SET

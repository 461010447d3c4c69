#pragma once

/** The element-wise kernels and validating entries that the SSE4, SSE3 and SSE2 sets share,
    built once from SSE2 instructions. Kernels test nothing (n ≥ 1); entries test pointers
    (KernelStatus::nullPointer), then counts (badCount), before they write anything. Arithmetic is
    IEEE single precision in the caller's rounding mode, never fused, so every element equals the
    plain expression whatever loop shape the addresses select. */
namespace kernSse
{
/** dst[i] = dst[i] + src[i]; the SSE loop shape, prefetching the source 64 bytes ahead. */
void kernAddF32 (const float* src, float* dst, int n) noexcept;
void kernSubF32 (const float* src, float* dst, int n) noexcept;
void kernMulF32 (const float* src, float* dst, int n) noexcept;
/** dst[i] = dst[i] + value; non-temporal prefetch of dst beyond 262144 block elements. */
void kernAddConstF32 (float value, float* dst, int n) noexcept;
void kernScaleF32 (float factor, float* dst, int n) noexcept;

int kernZeroBytesChecked (void* block, int n) noexcept;
/** badCount also when the 4·n bytes do not fit in 31 bits (n ≥ 2^29). */
int kernZeroF32Checked (float* v, int n) noexcept;
/** c == ±0 returns at once. */
int kernAddConstF32Checked (float c, float* v, int n) noexcept;
/** c == 1 returns at once; c == ±0 clears the array through kernZeroF32Checked. */
int kernScaleF32Checked (float c, float* v, int n) noexcept;
int kernAddF32Checked (const float* src, float* dst, int n) noexcept;
int kernSubF32Checked (const float* src, float* dst, int n) noexcept;
int kernMulF32Checked (const float* src, float* dst, int n) noexcept;
/** dst[i] = dst[i] + fl(a[i] · b[i]) by the entry's own loop. */
int kernAddProductF32Checked (const float* a, const float* b, float* dst, int n) noexcept;
} // namespace kernSse

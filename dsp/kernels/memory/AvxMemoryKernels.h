#pragma once

#include <cstdint>

/** The AVX set's own memory kernels besides those of MemoryKernels.h (only kernel sources of the
    AVX set include this). */
namespace kernAvx
{
/** Clears n ≥ 1 bytes: a store cascade below 256 bytes, else a 32-byte head, 256-byte blocks
    below 32 KiB and aligned 64-byte blocks from the end down from 32 KiB on; returns dst. */
void* kernZeroBytes (void* dst, int n) noexcept;

/** Value fills of n ≥ 1 elements of 32, 16 or 8 bits (the low bits of value) by the structure of
    kernZeroBytes with the repeated value as its pattern, element by element when dst is not a
    multiple of the element size; they return dst. Nothing in the system calls them. */
void* kernFillI32 (std::int32_t value, void* dst, int n) noexcept;
void* kernFillI16 (std::int32_t value, void* dst, int n) noexcept;
void* kernFillU8 (std::int32_t value, void* dst, int n) noexcept;

/** As kernZeroBytes unless avxZeroStreams(n): then 64-byte-aligned streaming stores and a store
    fence. */
void* kernZeroBytesStream (void* dst, int n) noexcept;

/** −8 for a null block, −6 for n < 1, else clears n bytes (streaming above 2 MiB when
    avxZeroStreams allows it) and returns 0. */
int kernZeroBytesChecked (void* block, int n) noexcept;
/** −8 for a null array, −6 for n < 1 or 4·n beyond 31 bits (n ≥ 2^29), else clears 4·n bytes and
    returns 0. */
int kernZeroF32Checked (float* v, int n) noexcept;

/** Copies n ≥ 1 bytes with rep movs in the widest unit in which both addresses agree. */
void kernCopyBytesStream (const void* src, void* dst, int n) noexcept;
} // namespace kernAvx

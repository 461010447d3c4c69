#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** The memory kernels of the set being compiled (only kernel sources include this). The raw
    kernels test nothing and need n ≥ 1 (some write 1 to 3 bytes for n = 0); only the checked
    entries are for callers outside the kernel library. */
namespace VENDRIL_KERNEL_SET
{
/** Copies n bytes from src to dst and returns dst; the blocks are the same or do not overlap. */
void* kernCopyBytes (const void* src, void* dst, int n) noexcept;

/** −8 for a null src or dst, −6 for n < 1, else copies n bytes and returns 0. */
int kernCopyBytesChecked (const void* src, void* dst, int n) noexcept;
} // namespace VENDRIL_KERNEL_SET

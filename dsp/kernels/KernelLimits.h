#pragma once

#include <cstddef>

/** Capacities, thresholds and alignments of the kernel library, in one place. */
namespace KernelLimits
{
/** Alignment of every block from kernAlignedMalloc. */
constexpr std::size_t alignedBlockAlignment = 32;
/** Bytes kernAlignedMalloc asks of the runtime beyond the caller's size: room for the alignment
    and for the raw address stored in front of the block. */
constexpr std::size_t alignedBlockSlack = 40;

/** Subleaves of cpuid leaf 4 searched for the largest cache. */
constexpr unsigned cacheLeafSubleaves = 32;

/** Magnitude above which an element of the vector sine and cosine takes the accurate path
    (infinities and NaNs take it too). */
constexpr float sinCosFastPathLimit = 10000.0f;
} // namespace KernelLimits

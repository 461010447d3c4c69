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

/** Byte count above which the AVX zero fill may stream (and then asks the largest cache). */
constexpr int avxStreamingZeroBytes = 2097152;
/** Bytes after the head above which the SSE zero fill looks up the cache descriptors. */
constexpr int sseStreamingZeroBytes = 524288;
/** Byte count from which the AVX checked copy uses the string-move copy. */
constexpr int avxStringCopyBytes = 32768;
/** Bytes from which the SSE4 and SSE3 copies look up the cache descriptors. */
constexpr int sse4StreamingCopyBytes = 1048576;
constexpr int sse3StreamingCopyBytes = 524288;
/** The streaming copies touch the source one chunk ahead of their stores. */
constexpr int streamingChunkBytes = 262144;

/** The SSE element-wise kernels run one element at a time below this count. */
constexpr int sseScalarBelow = 11;
/** Elements in blocks above which the SSE add-constant and scale kernels prefetch. */
constexpr int sseNonTemporalPrefetchElements = 262144;
/** Bytes of the three arrays of the AVX multiply-add above which it prefetches, and how far. */
constexpr long long addProductPrefetchBytes = 32768;
constexpr int addProductPrefetchDistance = 256;
} // namespace KernelLimits

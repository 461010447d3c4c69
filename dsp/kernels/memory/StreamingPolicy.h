#pragma once

#include <cstdint>

/** When the memory kernels switch to streaming (non-temporal) stores. Streaming pays only when the
    data would not stay in the cache anyway, so each rule needs a large count and a cache smaller
    than it; without a known cache size nothing streams. Counts are 64-bit so that no product or
    sum of a caller's count can wrap. */

/** The AVX zero fill of n bytes: n above 2 MiB and above the largest cache (kernGetMaxCacheSize,
    asked only for such n). */
bool avxZeroStreams (std::int64_t n) noexcept;

/** The SSE zero fill with `rest` bytes after its head: rest above 512 KiB and at least the size S
    of the largest listed cache descriptor (asked only for such rests). */
bool sseZeroStreams (std::int64_t rest) noexcept;

/** The SSE4 copy of `rest` bytes from its first aligned destination: rest of 1 MiB or more and at
    least S/2. */
bool sse4CopyStreams (std::int64_t rest) noexcept;

/** The SSE3 copy: rest of 512 KiB or more and at least half of S divided by the cores per
    package. */
bool sse3CopyStreams (std::int64_t rest) noexcept;

/*
 * Decides whether a fill or copy streams past the cache: each rule tests a fixed threshold first,
 * so small counts return without a cache query, then compares the count with the reported size.
 */
#include "dsp/kernels/memory/StreamingPolicy.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/ProcessorQueries.h"

bool avxZeroStreams (std::int64_t n) noexcept
{
    if (n <= KernelLimits::avxStreamingZeroBytes)
        return false;
    int largest = 0;
    // Equality does not stream here, unlike in the SSE rules.
    return kernGetMaxCacheSize (&largest) == KernelStatus::ok && largest > 0 && n > largest;
}

bool sseZeroStreams (std::int64_t rest) noexcept
{
    if (rest <= KernelLimits::sseStreamingZeroBytes)
        return false;
    const int size = streamingCacheQuery().bytes;
    return size > 0 && rest >= size;
}

bool sse4CopyStreams (std::int64_t rest) noexcept
{
    if (rest < KernelLimits::sse4StreamingCopyBytes)
        return false;
    const int size = streamingCacheQuery().bytes;
    return size > 0 && rest >= size / 2;
}

bool sse3CopyStreams (std::int64_t rest) noexcept
{
    if (rest < KernelLimits::sse3StreamingCopyBytes)
        return false;
    const StreamingCacheAnswer cache = streamingCacheQuery();
    // For example, 8 MiB over 4 cores gives 2 MiB, so copies stream from 1 MiB on.
    const int perCore = cache.bytes / cache.coresPerPackage;
    return perCore > 0 && rest >= perCore / 2;
}

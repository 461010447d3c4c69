/*
 * Answers questions about the processor from atomics that are filled on first use, without a lock.
 * A cached query loads its atomic, probes through the installed source on a miss, and publishes
 * the result for later calls. The raw cpuid and xgetbv queries skip the caches and reach the
 * source on every call. Installing a source resets the three cached answers, so the next query
 * probes again.
 */
#include "dsp/kernels/ProcessorQueries.h"

#include "dsp/kernels/CpuFeatureMask.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/HardwareCpuidSource.h"
#include "dsp/kernels/LargestCacheProbe.h"

#include <atomic>

namespace
{
const HardwareCpuidSource hardware;
std::atomic<const CpuidSource*> installedSource { &hardware };

/** Computed once and never changed afterwards; two threads that compute them at the same time
    store the same values. */
std::atomic<bool> featureMaskKnown { false };
std::atomic<std::uint64_t> featureMask { 0 };

/** Status in the high half, size in bytes in the low half, so that both change together. */
std::atomic<std::uint64_t> cacheAnswer { std::uint64_t (KernelStatus::notYetComputed) << 32 };

/** Cores per package in the high half (never 0 once computed), descriptor size in the low half.
    Computed once: each cpuid costs microseconds where it traps to a hypervisor, and the answer
    never changes. */
std::atomic<std::uint64_t> streamingAnswer { 0 };

const CpuidSource& source()
{
    return *installedSource.load (std::memory_order_acquire);
}

std::uint64_t cachedFeatureMask()
{
    if (! featureMaskKnown.load (std::memory_order_acquire))
    {
        // The mask is stored before the flag. The release store of the flag pairs with the acquire
        // load above, so a thread that sees true also sees the mask; in the other order it could
        // return 0.
        featureMask.store (computeCpuFeatureMask (source()), std::memory_order_relaxed);
        featureMaskKnown.store (true, std::memory_order_release);
    }
    return featureMask.load (std::memory_order_relaxed);
}

CacheSizeAnswer unpack (std::uint64_t packed)
{
    return { static_cast<int> (static_cast<std::uint32_t> (packed >> 32)),
             static_cast<int> (static_cast<std::uint32_t> (packed)) };
}

std::uint64_t pack (CacheSizeAnswer answer)
{
    // The casts to unsigned 32 bits matter for the low half: a negative int widened directly would
    // fill the status half with ones.
    return (std::uint64_t (static_cast<std::uint32_t> (answer.status)) << 32)
           | static_cast<std::uint32_t> (answer.bytes);
}
} // namespace

CpuidRegisters cpuidQuery (std::uint32_t leaf, std::uint32_t subleaf)
{
    return source().query (leaf, subleaf);
}

std::uint64_t xgetbvQuery (std::uint32_t index)
{
    return source().readExtendedControlRegister (index);
}

bool avxStateSavedQuery()
{
    return isAvxStateSaved (source(), cpuidQuery (1, 0));
}

int kernQueryCpuFeatureMask (std::uint64_t* out)
{
    *out = cachedFeatureMask();
    return 1;
}

int kernGetCpuFeatures (std::uint64_t* mask, std::uint32_t regs[4])
{
    const std::uint64_t features = cachedFeatureMask();
    if (mask == nullptr)
        return KernelStatus::nullPointer;

    // Has to be read before the next statement overwrites it, because the marker arrives in the
    // variable that receives the mask.
    const bool infoRequested = *mask == cpuInfoRequestMarker;
    *mask = features;

    if (regs != nullptr)
    {
        // regs is input and output at once, so the whole answer is held in r before regs[0] and
        // regs[2] are overwritten.
        const CpuidRegisters r = infoRequested ? cpuidQuery (regs[0], regs[2]) : cpuidQuery (1, 0);
        regs[0] = r.eax;
        regs[1] = r.ebx;
        regs[2] = r.ecx;
        regs[3] = r.edx;
    }
    return KernelStatus::ok;
}

int kernGetMaxCacheSize (int* out)
{
    if (out == nullptr)
        return KernelStatus::nullPointer;

    CacheSizeAnswer answer = unpack (cacheAnswer.load (std::memory_order_acquire));
    // The probe never returns this status, so failures are cached like successes and an
    // unsupported processor is probed only on first use.
    if (answer.status == KernelStatus::notYetComputed)
    {
        answer = probeLargestCache (source());
        cacheAnswer.store (pack (answer), std::memory_order_release);
    }
    *out = answer.bytes;
    return answer.status;
}

StreamingCacheAnswer streamingCacheQuery()
{
    std::uint64_t packed = streamingAnswer.load (std::memory_order_acquire);
    // Tests the core count and not the size: a size of 0 is a valid answer, while the count is at
    // least 1.
    if ((packed >> 32) == 0)
    {
        const StreamingCacheAnswer answer = probeStreamingCache (source());
        packed = (std::uint64_t (static_cast<std::uint32_t> (answer.coresPerPackage)) << 32)
                 | static_cast<std::uint32_t> (answer.bytes);
        streamingAnswer.store (packed, std::memory_order_release);
    }
    return { static_cast<int> (static_cast<std::uint32_t> (packed)), static_cast<int> (packed >> 32) };
}

void installCpuidSourceForTesting (const CpuidSource* source)
{
    // The source is replaced before the answers are cleared. Cleared first, a query in between
    // could refill them from the old source.
    installedSource.store (source != nullptr ? source : &hardware, std::memory_order_release);
    featureMaskKnown.store (false, std::memory_order_release);
    cacheAnswer.store (std::uint64_t (KernelStatus::notYetComputed) << 32, std::memory_order_release);
    streamingAnswer.store (0, std::memory_order_release);
}

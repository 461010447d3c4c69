#pragma once

#include "dsp/kernels/CpuidSource.h"
#include "dsp/kernels/LargestCacheProbe.h"

#include <cstdint>

/** The processor facts of the kernel library. The feature mask and the largest cache size are
    computed on first use and kept for the process; every query reaches the processor through the
    installed CpuidSource (the hardware unless a test installed a fake). */

/** The registers of cpuid for one leaf and subleaf. */
CpuidRegisters cpuidQuery (std::uint32_t leaf, std::uint32_t subleaf);

/** XGETBV of extended control register `index`. Only valid when cpuid leaf 1 reports OSXSAVE. */
std::uint64_t xgetbvQuery (std::uint32_t index);

/** True when cpuid reports AVX and OSXSAVE and XGETBV(0) shows that the operating system saves
    the SSE and AVX register state (XGETBV is not executed without OSXSAVE). */
bool avxStateSavedQuery();

/** Stores the processor-feature mask (CpuFeature bits) in *out and returns 1. */
int kernQueryCpuFeatureMask (std::uint64_t* out);

/** The eight ASCII bytes "getinfoa" read as a little-endian number. Passed in *mask, it asks
    kernGetCpuFeatures for the registers of the leaf in regs[0] and the subleaf in regs[2]. */
constexpr std::uint64_t cpuInfoRequestMarker = 0x616f666e69746567ull;

/** Stores the feature mask in *mask and, when regs is not null, the registers EAX, EBX, ECX and
    EDX of cpuid leaf 1 in regs[0..3], or, when *mask held cpuInfoRequestMarker on entry, those of
    leaf regs[0], subleaf regs[2]. Returns KernelStatus::ok, or nullPointer for a null mask (the
    mask is computed first either way). */
int kernGetCpuFeatures (std::uint64_t* mask, std::uint32_t regs[4]);

/** Stores the size in bytes of the processor's largest data or unified cache in *out and returns
    its status: ok, cacheQueryUnsupported (not "GenuineIntel", size 0) or cacheSizeNotFound
    (size 0); nullPointer when out is null. */
int kernGetMaxCacheSize (int* out);

/** The cache descriptors as the SSE memory kernels read them (probeStreamingCache), asked once
    per process. */
StreamingCacheAnswer streamingCacheQuery();

/** Test seam: makes every later query ask `source` (null: the hardware again) and forgets the
    computed mask, cache size and descriptor answer. The source must outlive its installation. */
void installCpuidSourceForTesting (const CpuidSource* source);

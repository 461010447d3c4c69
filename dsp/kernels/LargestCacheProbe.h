#pragma once

#include "dsp/kernels/CpuidSource.h"

/** What the processor says about its largest data or unified cache: a status of KernelStatus
    (ok, cacheQueryUnsupported or cacheSizeNotFound) and the size in bytes (0 unless ok). */
struct CacheSizeAnswer
{
    int status = 0;
    int bytes = 0;
};

/** Asks the processor for its largest cache: cpuid leaf 4 when the processor has it, else the
    leaf-2 descriptor bytes looked up in the vendor's table of L2 and L3 descriptors. Only
    processors whose vendor string is "GenuineIntel" are asked. */
CacheSizeAnswer probeLargestCache (const CpuidSource& cpu);

/** What the memory kernels learn from the cache descriptors: the size S of the largest listed cache
    of 512 KiB or more (0: none) and the cores per package of cpuid leaf 4 (1 without that leaf). */
struct StreamingCacheAnswer
{
    int bytes = 0;
    int coresPerPackage = 1;
};

/** Only a "GenuineIntel" processor is asked: leaf 2's descriptor bytes (a register with bit 31 set
    holds none, the low byte of the first is the iteration count and must be 1) looked up in the
    head of the descriptor table that lists caches of 512 KiB or more, and the core count of
    leaf 4 (bits 26 to 31 of EAX, plus 1) when the highest basic leaf is 4 or more. */
StreamingCacheAnswer probeStreamingCache (const CpuidSource& cpu);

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

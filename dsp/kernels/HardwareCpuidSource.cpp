/*
 * Runs cpuid and xgetbv as inline assembly on x86 and compiles to stubs that execute neither on
 * other families.
 */
#include "dsp/kernels/HardwareCpuidSource.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VENDRIL_HAS_CPUID 1
#else
#define VENDRIL_HAS_CPUID 0
#endif

CpuidRegisters HardwareCpuidSource::query (std::uint32_t leaf, std::uint32_t subleaf) const
{
    CpuidRegisters r;
#if VENDRIL_HAS_CPUID
    __cpuid_count (leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void) leaf;
    (void) subleaf;
#endif
    return r;
}

std::uint64_t HardwareCpuidSource::readExtendedControlRegister (std::uint32_t index) const
{
#if VENDRIL_HAS_CPUID
    std::uint32_t low = 0, high = 0;
    // Raises an illegal-instruction fault unless cpuid leaf 1 reports OSXSAVE, so the caller has
    // to check that bit first.
    __asm__ volatile("xgetbv"
                     : "=a"(low), "=d"(high)
                     : "c"(index));
    return (static_cast<std::uint64_t> (high) << 32) | low;
#else
    (void) index;
    return 0;
#endif
}

#pragma once

#include <cstdint>

/** The four registers one cpuid query returns. */
struct CpuidRegisters
{
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

/** Where the processor queries get their facts: the cpuid and XGETBV instructions on real
    hardware, a fake register set in tests. */
class CpuidSource
{
public:
    virtual ~CpuidSource() = default;

    /** The registers of cpuid for one leaf and subleaf. */
    virtual CpuidRegisters query (std::uint32_t leaf, std::uint32_t subleaf) const = 0;

    /** The extended control register `index` as XGETBV reads it. Only valid to ask when cpuid
        leaf 1 reports OSXSAVE; callers check that first. */
    virtual std::uint64_t readExtendedControlRegister (std::uint32_t index) const = 0;
};

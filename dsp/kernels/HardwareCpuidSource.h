#pragma once

#include "dsp/kernels/CpuidSource.h"

/** The processor's own cpuid and XGETBV instructions. On a processor family without them every
    query answers zeros, which reads as "no features". */
class HardwareCpuidSource final : public CpuidSource
{
public:
    CpuidRegisters query (std::uint32_t leaf, std::uint32_t subleaf) const override;
    std::uint64_t readExtendedControlRegister (std::uint32_t index) const override;
};

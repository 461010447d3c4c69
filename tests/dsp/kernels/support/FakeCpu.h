#pragma once

#include "dsp/kernels/CpuidSource.h"
#include "dsp/kernels/ProcessorQueries.h"

#include <cstring>
#include <map>
#include <utility>

namespace vendril::test
{
/** A processor made of register sets: unknown leaves answer zeros. */
class FakeCpu final : public CpuidSource
{
public:
    FakeCpu& leaf (std::uint32_t leafNumber, std::uint32_t subleaf, CpuidRegisters registers)
    {
        leaves[{ leafNumber, subleaf }] = registers;
        return *this;
    }

    /** Leaf 0: highest basic leaf and a twelve-character vendor string. */
    FakeCpu& vendor (std::uint32_t highestLeaf, const char* name)
    {
        CpuidRegisters r { highestLeaf, 0, 0, 0 };
        std::memcpy (&r.ebx, name, 4);
        std::memcpy (&r.edx, name + 4, 4);
        std::memcpy (&r.ecx, name + 8, 4);
        return leaf (0, 0, r);
    }

    FakeCpu& features (std::uint32_t ecx, std::uint32_t edx, std::uint32_t eax = 0)
    {
        return leaf (1, 0, { eax, 0, ecx, edx });
    }

    FakeCpu& extendedControlRegister0 (std::uint64_t value)
    {
        xcr0 = value;
        return *this;
    }

    CpuidRegisters query (std::uint32_t leafNumber, std::uint32_t subleaf) const override
    {
        const auto found = leaves.find ({ leafNumber, subleaf });
        return found != leaves.end() ? found->second : CpuidRegisters {};
    }

    std::uint64_t readExtendedControlRegister (std::uint32_t index) const override
    {
        return index == 0 ? xcr0 : 0;
    }

private:
    std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegisters> leaves;
    std::uint64_t xcr0 = 0;
};

/** Installs a fake processor (or any other source) for the processor queries while in scope, then
    the hardware again; the computed answers are forgotten both times. */
class ScopedFakeCpu
{
public:
    explicit ScopedFakeCpu (const CpuidSource& cpu) { installCpuidSourceForTesting (&cpu); }
    ~ScopedFakeCpu() { installCpuidSourceForTesting (nullptr); }
    ScopedFakeCpu (const ScopedFakeCpu&) = delete;
    ScopedFakeCpu& operator= (const ScopedFakeCpu&) = delete;
};

/** Register bits of cpuid leaf 1 and XCR0. */
namespace cpuBits
{
constexpr std::uint32_t bit (int n) { return 1u << n; }
constexpr std::uint32_t ecxSse3 = bit (0), ecxPclmul = bit (1), ecxSsse3 = bit (9), ecxSse41 = bit (19),
                        ecxSse42 = bit (20), ecxMovbe = bit (22), ecxAes = bit (25), ecxOsxsave = bit (27),
                        ecxAvx = bit (28), ecxF16c = bit (29), ecxRdrand = bit (30);
constexpr std::uint32_t edxMmx = bit (23), edxSse = bit (25), edxSse2 = bit (26);
constexpr std::uint64_t xcrSseAndAvxState = 0x6, xcrSseStateOnly = 0x2;
} // namespace cpuBits
} // namespace vendril::test

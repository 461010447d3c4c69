/*
 * Turns cpuid answers from the given CpuidSource into one feature mask: a table maps leaf 1
 * register bits to mask bits, then two features that need further checks are added.
 */
#include "dsp/kernels/CpuFeatureMask.h"

namespace
{
struct RegisterBitToFeature
{
    bool fromEcx;
    int registerBitIndex;
    std::uint64_t feature;
};

constexpr RegisterBitToFeature leaf1Features[] = {
    { false, 23, CpuFeature::mmx },
    { false, 25, CpuFeature::sse },
    { false, 26, CpuFeature::sse2 },
    { true, 0, CpuFeature::sse3 },
    { true, 9, CpuFeature::ssse3 },
    { true, 22, CpuFeature::movbe },
    { true, 19, CpuFeature::sse41 },
    { true, 20, CpuFeature::sse42 },
    { true, 28, CpuFeature::avx },
    { true, 25, CpuFeature::aes },
    { true, 1, CpuFeature::carrylessMultiply },
    { true, 30, CpuFeature::rdrand },
    { true, 29, CpuFeature::f16c },
};

constexpr int osxsaveBit = 27;
constexpr int avxBit = 28;
constexpr std::uint64_t sseAndAvxStateMask = 0x6;
constexpr std::uint32_t familyB = 0xB;
constexpr std::uint32_t familyBExtensionLeaf = 0x20000001;
} // namespace

bool isAvxStateSaved (const CpuidSource& cpu, const CpuidRegisters& leaf1)
{
    if (! registerBit (leaf1.ecx, osxsaveBit) || ! registerBit (leaf1.ecx, avxBit))
        return false;

    // Both state bits must be set: a value of 0x3 masks to 0x2 and fails.
    return (cpu.readExtendedControlRegister (0) & sseAndAvxStateMask) == sseAndAvxStateMask;
}

std::uint64_t computeCpuFeatureMask (const CpuidSource& cpu)
{
    const CpuidRegisters leaf1 = cpu.query (1, 0);
    std::uint64_t mask = 0;

    for (const auto& entry : leaf1Features)
        if (registerBit (entry.fromEcx ? leaf1.ecx : leaf1.edx, entry.registerBitIndex))
            mask |= entry.feature;

    // The table's avx bit only says that the processor reports AVX; this one also needs the
    // operating system's support, so the two can differ.
    if (isAvxStateSaved (cpu, leaf1))
        mask |= CpuFeature::avxUsable;

    // Bits 8 to 11 hold the family: an eax of 0xB06 gives 0xB. The extension leaf is queried for
    // that family alone.
    const std::uint32_t family = (leaf1.eax >> 8) & 0xF;
    if (family == familyB && registerBit (cpu.query (familyBExtensionLeaf, 0).edx, 1))
        mask |= CpuFeature::familyBExtension;

    return mask;
}

/*
 * Builds the flag word from two sources: AVX comes from a feature mask that a second query must
 * confirm, the other flags from a table walked over two register words of cpuid leaf 1.
 */
#include "dsp/vector/CpuFlags.h"

#include "dsp/kernels/CpuFeatureMask.h"
#include "dsp/kernels/ProcessorQueries.h"
#include "dsp/vector/VectorLevel.h"

#include <cstdint>

namespace
{
/** The source of every flag besides AVX: cpuid leaf 1. */
struct Leaf1Flag
{
    bool fromEcx;
    int registerBitIndex;
    int flag;
};

constexpr Leaf1Flag leaf1Flags[] = {
    { true, 20, CpuFlag::sse4 },
    { true, 0, CpuFlag::sse3 },
    { false, 26, CpuFlag::sse2 },
    { false, 25, CpuFlag::sse },
};
} // namespace

int detectCpuFlags()
{
    const CpuidRegisters leaf1 = cpuidQuery (1, 0);

    std::uint64_t mask = 0;
    kernGetCpuFeatures (&mask, nullptr);

    int flags = 0;
    // Either AVX bit is enough at this point; when neither is set, the short circuit below skips
    // the second query.
    const bool maskReportsAvx = (mask & (CpuFeature::avx | CpuFeature::avxUsable)) != 0;
    if (maskReportsAvx && avxStateSavedQuery())
        flags |= CpuFlag::avx;

    for (const auto& entry : leaf1Flags)
        if (registerBit (entry.fromEcx ? leaf1.ecx : leaf1.edx, entry.registerBitIndex))
            flags |= entry.flag;

    return flags;
}

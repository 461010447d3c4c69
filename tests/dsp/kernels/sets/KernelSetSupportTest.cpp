/*
 * Checks which kernel sets kernelSetSupported accepts on a made-up processor. Each case configures
 * a FakeCpu with two feature words and an extended control register, installs it, and only then
 * asks about the four sets, from AVX down to SSE2. The names accepted are joined with spaces, so
 * one string comparison catches a missing set as well as an extra one.
 */
#include "dsp/kernels/sets/KernelSet.h"
#include "tests/dsp/kernels/support/FakeCpu.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using vendril::test::FakeCpu;
using vendril::test::ScopedFakeCpu;
using namespace vendril::test::cpuBits;

struct SupportCase
{
    const char* name;
    std::uint32_t ecx, edx;
    std::uint64_t xcr0;
    /** The sets usable, as their names joined: "avx sse4 sse3 sse2". */
    const char* usable;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo (const SupportCase& c, std::ostream* os)
{
    *os << c.name;
}

class KernelSetSupport : public ::testing::TestWithParam<SupportCase>
{
};

TEST_P (KernelSetSupport, FollowsTheProcessorAndTheOperatingSystem)
{
    FakeCpu cpu;
    cpu.vendor (1, "GenuineIntel").features (GetParam().ecx, GetParam().edx).extendedControlRegister0 (GetParam().xcr0);
    // Declared after cpu, so it is destroyed before it at the end of the test.
    const ScopedFakeCpu installed (cpu);
    std::string usable;
    for (const KernelSet* set : { &kernAvx::entryPoints, &kernSse4::entryPoints, &kernSse3::entryPoints, &kernSse2::entryPoints })
        if (kernelSetSupported (*set))
            usable += (usable.empty() ? "" : " ") + std::string (set->name);
    EXPECT_EQ (GetParam().usable, usable);
}

constexpr std::uint32_t sse2Edx = edxMmx | edxSse | edxSse2;
constexpr std::uint32_t sse42Ecx = ecxSse3 | ecxSsse3 | ecxSse41 | ecxSse42;

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases, KernelSetSupport,
    ::testing::Values (
        SupportCase { "AvxSavedByTheSystem", sse42Ecx | ecxAvx | ecxOsxsave, sse2Edx, xcrSseAndAvxState, "avx sse4 sse3 sse2" },
        SupportCase { "AvxNotSavedByTheSystem", sse42Ecx | ecxAvx | ecxOsxsave, sse2Edx, xcrSseStateOnly, "sse4 sse3 sse2" },
        SupportCase { "Sse42", sse42Ecx, sse2Edx, 0, "sse4 sse3 sse2" },
        // SSE4.1 without SSE4.2 does not make the SSE4 set.
        SupportCase { "Sse41Only", ecxSse3 | ecxSsse3 | ecxSse41, sse2Edx, 0, "sse3 sse2" },
        SupportCase { "Sse3", ecxSse3, sse2Edx, 0, "sse3 sse2" },
        SupportCase { "Sse2", 0, sse2Edx, 0, "sse2" }),
    [] (const auto& param) { return std::string (param.param.name); });
} // namespace

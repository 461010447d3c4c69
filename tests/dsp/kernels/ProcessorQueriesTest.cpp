/*
 * Checks the processor feature mask and the largest-cache query against scripted processors, then
 * against the real one. The queries read CPUID through a replaceable source, shared by the whole
 * process, so each test installs its fake before asking and takes it out again before the fake is
 * destroyed. Tables of cases hold the register contents beside the expected answers.
 */
#include "dsp/kernels/ProcessorQueries.h"
#include "dsp/kernels/CpuFeatureMask.h"
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/FakeCpu.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using vendril::test::FakeCpu;
using vendril::test::ScopedFakeCpu;
using namespace vendril::test::cpuBits;

constexpr int kb = 1024;
constexpr int mb = 1024 * kb;

//==============================================================================
struct MaskCase
{
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::uint32_t eax, ecx, edx;
    std::uint64_t xcr0;
    // The whole mask is compared, so a bit set without cause fails the case as surely as a missing
    // one.
    std::uint64_t expectedMask;
    // False only for the case that reports AVX without OSXSAVE, where executing XGETBV must fail
    // the test.
    bool xgetbvAllowed;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's raw bytes.
void PrintTo (const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FeatureMask : public ::testing::TestWithParam<MaskCase>
{
};

/** Fails the test when XGETBV is executed on a processor that does not report OSXSAVE. */
class GuardedCpu final : public CpuidSource
{
public:
    // Keeps a reference, so the wrapped processor must outlive the guard.
    GuardedCpu (const FakeCpu& cpuToWrap, bool allowXgetbv) : cpu (cpuToWrap), allowed (allowXgetbv) {}

    CpuidRegisters query (std::uint32_t leaf, std::uint32_t subleaf) const override
    {
        return cpu.query (leaf, subleaf);
    }

    std::uint64_t readExtendedControlRegister (std::uint32_t index) const override
    {
        // A nonfatal expectation, because the fatal ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE (allowed) << "XGETBV executed without OSXSAVE";
        return cpu.readExtendedControlRegister (index);
    }

private:
    const FakeCpu& cpu;
    bool allowed;
};

TEST_P (FeatureMask, MapsRegisterBitsToMaskBits)
{
    const auto& c = GetParam();
    FakeCpu cpu;
    // The fake takes ecx and edx before eax, unlike the order of the fields in MaskCase.
    cpu.features (c.ecx, c.edx, c.eax).extendedControlRegister0 (c.xcr0);
    // Every case reports this bit, but only the familyB case expects familyBExtension; the family
    // 6 cases thus show that the bit is ignored there.
    cpu.leaf (0x20000001, 0, { 0, 0, 0, bit (1) });
    const GuardedCpu guarded (cpu, c.xgetbvAllowed);
    installCpuidSourceForTesting (&guarded);

    std::uint64_t mask = 0;
    EXPECT_EQ (kernQueryCpuFeatureMask (&mask), 1);
    EXPECT_EQ (mask, c.expectedMask);

    // The installed pointer refers to a local, so it is withdrawn before the test returns. The
    // checks above are nonfatal, so a mismatch still reaches this line.
    installCpuidSourceForTesting (nullptr);
}

// The family sits in bits 8 to 11 of leaf 1's eax, so 6 becomes 0x600 and 0xB becomes 0xB00.
constexpr std::uint32_t familySix = 6u << 8;
constexpr std::uint32_t familyB = 0xBu << 8;

// The three AVX cases separate what the processor has from what can be used: avx follows the CPUID
// bit alone, while avxUsable also needs OSXSAVE and both the SSE and AVX states in XCR0.
// avxWithoutOsxsave supplies a complete XCR0 and still expects avx alone, so the value must not be
// consulted.
INSTANTIATE_TEST_SUITE_P (
    FakeProcessors, FeatureMask,
    ::testing::Values (
        MaskCase { "nothing", familySix, 0, 0, 0, 0, true },
        MaskCase { "sseFamily", familySix, ecxSse3 | ecxSsse3 | ecxSse41 | ecxSse42, edxMmx | edxSse | edxSse2, 0,
                   CpuFeature::mmx | CpuFeature::sse | CpuFeature::sse2 | CpuFeature::sse3 | CpuFeature::ssse3
                       | CpuFeature::sse41 | CpuFeature::sse42,
                   true },
        MaskCase { "extras", familySix, ecxMovbe | ecxAes | ecxPclmul | ecxRdrand | ecxF16c, 0, 0,
                   CpuFeature::movbe | CpuFeature::aes | CpuFeature::carrylessMultiply | CpuFeature::rdrand
                       | CpuFeature::f16c,
                   true },
        MaskCase { "avxSaved", familySix, ecxAvx | ecxOsxsave, 0, xcrSseAndAvxState,
                   CpuFeature::avx | CpuFeature::avxUsable, true },
        MaskCase { "avxStateNotSaved", familySix, ecxAvx | ecxOsxsave, 0, xcrSseStateOnly, CpuFeature::avx, true },
        MaskCase { "avxWithoutOsxsave", familySix, ecxAvx, 0, xcrSseAndAvxState, CpuFeature::avx, false },
        MaskCase { "familyB", familyB, 0, 0, 0, CpuFeature::familyBExtension, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
class CpuFeatures : public ::testing::Test
{
protected:
    CpuFeatures()
    {
        // The four values of leaf 7, subleaf 3 are arbitrary but distinct, so swapped registers or
        // a wrong leaf would show.
        cpu.features (ecxSse3, edxSse2, 0x000906EA).leaf (7, 3, { 70, 71, 72, 73 });
    }

    FakeCpu cpu;
    // Declared after cpu so that it is destroyed first; both members exist before the constructor
    // body fills cpu.
    ScopedFakeCpu installed { cpu };
};

TEST_F (CpuFeatures, NullMaskIsRefused)
{
    std::uint32_t regs[4] {};
    EXPECT_EQ (kernGetCpuFeatures (nullptr, regs), KernelStatus::nullPointer);
}

TEST_F (CpuFeatures, FillsMaskAndLeafOneRegisters)
{
    // The mask is an input as well: 0 is not the request marker, so the call reports leaf 1.
    std::uint64_t mask = 0;
    std::uint32_t regs[4] {};
    EXPECT_EQ (kernGetCpuFeatures (&mask, regs), KernelStatus::ok);
    EXPECT_EQ (mask, CpuFeature::sse2 | CpuFeature::sse3);
    EXPECT_EQ (regs[0], 0x000906EAu);
    EXPECT_EQ (regs[2], ecxSse3);
    EXPECT_EQ (regs[3], edxSse2);

    // Cleared so that the second call, without registers, has to fill the mask by itself.
    mask = 0;
    EXPECT_EQ (kernGetCpuFeatures (&mask, nullptr), KernelStatus::ok);
    EXPECT_EQ (mask, CpuFeature::sse2 | CpuFeature::sse3);
}

TEST_F (CpuFeatures, InfoMarkerAsksForTheCallersLeafAndSubleaf)
{
    std::uint64_t mask = 0;
    // Copies the eight characters without a terminator. The match with the marker is asserted
    // first, since any other value would make this an ordinary query.
    std::memcpy (&mask, "getinfoa", 8);
    ASSERT_EQ (mask, cpuInfoRequestMarker);

    // On entry regs[0] is the leaf and regs[2] the subleaf, the places of eax and ecx in CPUID;
    // the answer overwrites all four. The mask also changes, from the marker to the features.
    std::uint32_t regs[4] { 7, 0, 3, 0 };
    EXPECT_EQ (kernGetCpuFeatures (&mask, regs), KernelStatus::ok);
    EXPECT_EQ (mask, CpuFeature::sse2 | CpuFeature::sse3);
    EXPECT_EQ (regs[0], 70u);
    EXPECT_EQ (regs[1], 71u);
    EXPECT_EQ (regs[2], 72u);
    EXPECT_EQ (regs[3], 73u);
}

//==============================================================================
struct CacheCase
{
    const char* name;
    std::function<void (FakeCpu&)> build;
    int status;
    int bytes;
};

void PrintTo (const CacheCase& c, std::ostream* os)
{
    *os << c.name;
}

class LargestCache : public ::testing::TestWithParam<CacheCase>
{
};

TEST_P (LargestCache, AnswersFromTheProcessor)
{
    FakeCpu cpu;
    GetParam().build (cpu);
    const ScopedFakeCpu installed (cpu);

    // No case expects -1, so a refused query must write its 0 to pass.
    int bytes = -1;
    EXPECT_EQ (kernGetMaxCacheSize (&bytes), GetParam().status);
    EXPECT_EQ (bytes, GetParam().bytes);
    // The answer is kept.
    bytes = -1;
    EXPECT_EQ (kernGetMaxCacheSize (&bytes), GetParam().status);
    EXPECT_EQ (bytes, GetParam().bytes);
}

// Packs a cache description as CPUID leaf 4 does, each count stored less one and the partition
// field left 0 for a single partition. The size is ways × line × sets: 8, 64 and 64 give 32768
// bytes, stored as (7 << 22) | 63 in ebx and 63 in ecx.
CpuidRegisters deterministicCache (std::uint32_t type, std::uint32_t ways, std::uint32_t line, std::uint32_t sets)
{
    return { type, ((ways - 1) << 22) | (line - 1), sets - 1, 0 };
}

// The first argument of vendor is the highest leaf: 1 is too low, 2 and 3 lead to the descriptor
// bytes of leaf 2, and 4 leads to leaf 4. In leaf 2 the low byte of eax must be 1, and a register
// with its top bit set is ignored, so 0x8000004D contributes no 0x4D. Another vendor is refused
// even with enough leaves.
INSTANTIATE_TEST_SUITE_P (
    FakeProcessors, LargestCache,
    ::testing::Values (
        CacheCase { "otherVendor", [] (FakeCpu& c) { c.vendor (0x10, "AuthenticAMD"); },
                    KernelStatus::cacheQueryUnsupported, 0 },
        CacheCase { "tooFewLeaves", [] (FakeCpu& c) { c.vendor (1, "GenuineIntel"); },
                    KernelStatus::cacheQueryUnsupported, 0 },
        CacheCase { "descriptorsInTableOrder",
                    [] (FakeCpu& c) {
                        // 0x21 (256 KB) comes first in the registers, 0x4D (16 MB) first in the table.
                        c.vendor (2, "GenuineIntel").leaf (2, 0, { 0x002C0001, 0x00000021, 0, 0x0000004D });
                    },
                    KernelStatus::ok, 16 * mb },
        CacheCase { "descriptorsOf2Cand4D",
                    [] (FakeCpu& c) { c.vendor (3, "GenuineIntel").leaf (2, 0, { 0x4D2C0001, 0, 0, 0 }); },
                    KernelStatus::ok, 16 * mb },
        CacheCase { "invalidRegisterIgnored",
                    [] (FakeCpu& c) { c.vendor (2, "GenuineIntel").leaf (2, 0, { 0x002C0001, 0x8000004D, 0, 0 }); },
                    KernelStatus::cacheSizeNotFound, 0 },
        CacheCase { "descriptorCountNotOne",
                    [] (FakeCpu& c) { c.vendor (2, "GenuineIntel").leaf (2, 0, { 0x4D000002, 0, 0, 0 }); },
                    KernelStatus::cacheSizeNotFound, 0 },
        CacheCase { "deterministicLeaf",
                    [] (FakeCpu& c) {
                        // Subleaf 3 is left unset and ends the list. The instruction cache and the
                        // entry at subleaf 4 are each 16 × 64 × 65536 bytes, 64 MB, so counting
                        // either by mistake would displace the expected 1 MB.
                        c.vendor (4, "GenuineIntel")
                            .leaf (4, 0, deterministicCache (1, 8, 64, 64)) // 32 KB data
                            .leaf (4, 1, deterministicCache (2, 16, 64, 65536)) // instruction: skipped
                            .leaf (4, 2, deterministicCache (3, 16, 64, 1024)) // 1 MB unified
                            .leaf (4, 4, deterministicCache (3, 16, 64, 65536)); // after the end
                    },
                    KernelStatus::ok, 1 * mb },
        CacheCase { "deterministicLeafEmpty", [] (FakeCpu& c) { c.vendor (4, "GenuineIntel"); },
                    KernelStatus::cacheSizeNotFound, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LargestCacheQuery, NullOutputIsRefused)
{
    EXPECT_EQ (kernGetMaxCacheSize (nullptr), KernelStatus::nullPointer);
}

//==============================================================================
#if defined(__x86_64__)
TEST (HardwareProcessor, ReportsTheBaselineOfItsArchitecture)
{
    // With no fake installed this asks the host itself, so it checks only what holds on every
    // x86-64 processor: SSE and SSE2 belong to the architecture's baseline.
    std::uint64_t mask = 0;
    ASSERT_EQ (kernQueryCpuFeatureMask (&mask), 1);
    EXPECT_TRUE ((mask & CpuFeature::sse2) != 0);
    EXPECT_TRUE ((mask & CpuFeature::sse) != 0);
    EXPECT_GE (cpuidQuery (0, 0).eax, 1u);

    int bytes = -1;
    const int status = kernGetMaxCacheSize (&bytes);
    // Whether the size can be found depends on the host, so either status passes as long as bytes
    // agrees with it: positive on ok, 0 otherwise.
    EXPECT_TRUE (status == KernelStatus::ok ? bytes > 0 : bytes == 0) << "status " << status;
}
#endif
} // namespace

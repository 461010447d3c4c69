/*
 * Checks how one set of vector operations is chosen for the processor in use. A fake CPU supplies
 * feature bits to detectCpuFlags, a VectorLevelSelector weighs those flags against a list of built
 * levels, and the tests look at both the resulting level and the address of the bound table. Later
 * tests drive the process-wide selection on the real processor and compare it with the compiler's
 * own query. The last one pins down which operand maxOfTwoFloats returns.
 */
#include "dsp/vector/CpuFlags.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorLevelRegistry.h"
#include "dsp/vector/VectorLevelSelector.h"
#include "dsp/vector/VectorOps.h"
#include "dsp/vector/ops/PortableVectorOpTable.h"
#include "tests/dsp/kernels/support/FakeCpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using vendril::test::FakeCpu;
using vendril::test::ScopedFakeCpu;
using namespace vendril::test::cpuBits;

/** Every level "built", each with a distinct stand-in table, so a test can see which was bound. */
struct StandInLevels
{
    VectorOpTable tables[5] {};

    // Marking the tables as filled sets them apart from the unfilled table a selector holds before
    // its first selection. No operation is assigned here, so tests compare table addresses and do
    // not call through them.
    StandInLevels()
    {
        for (auto& t : tables)
            t.filled = true;
    }

    std::vector<VectorLevelBinding> bindings (std::vector<int> levels) const
    {
        std::vector<VectorLevelBinding> result;
        for (const int level : levels)
            result.push_back (binding (level));
        return result;
    }

    // The binding points into this object, which must therefore outlive any selector built from
    // it. A number without a case of its own, 0 among them, gives the plain binding, which asks
    // for no CPU flag.
    VectorLevelBinding binding (int level) const
    {
        switch (level)
        {
            case VectorLevel::avx: return { level, CpuFlag::avx, &tables[4] };
            case VectorLevel::sse4: return { level, CpuFlag::sse4, &tables[3] };
            case VectorLevel::sse3: return { level, CpuFlag::sse3, &tables[2] };
            case VectorLevel::sse2: return { level, CpuFlag::sse2, &tables[1] };
            default: return { VectorLevel::plain, 0, &tables[0] };
        }
    }
};

const std::vector<int> allLevels { 0, 3, 4, 5, 6 };

//==============================================================================
struct FakeCpuCase
{
    const char* name;
    std::uint32_t ecx, edx;
    std::uint64_t xcr0;
    int expectedFlags;
    int expectedLevel;
};

void PrintTo (const FakeCpuCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case goes through the whole chain: raw register bits to flags, then flags to level and
// table.
class LevelOfFakeCpu : public ::testing::TestWithParam<FakeCpuCase>
{
};

TEST_P (LevelOfFakeCpu, SelectsTheBestSupportedLevel)
{
    const auto& c = GetParam();
    FakeCpu cpu;
    cpu.features (c.ecx, c.edx).extendedControlRegister0 (c.xcr0);
    // Declared after cpu, so it is destroyed first and the fake is uninstalled while cpu still
    // exists.
    const ScopedFakeCpu installed (cpu);

    EXPECT_EQ (detectCpuFlags(), c.expectedFlags);

    const StandInLevels standIns;
    VectorLevelSelector selector (standIns.bindings (allLevels), &detectCpuFlags);
    selector.select (-1);
    EXPECT_EQ (selector.level(), c.expectedLevel);
    EXPECT_EQ (&selector.ops(), standIns.binding (c.expectedLevel).ops);
}

constexpr std::uint32_t sseEdx = edxSse | edxSse2;
constexpr std::uint32_t sse4Ecx = ecxSse3 | ecxSse41 | ecxSse42;
constexpr int sse2Flags = CpuFlag::sse | CpuFlag::sse2;
// The sse4 flag stands for SSE4.1 and SSE4.2 together, which is why sse4Ecx sets both bits.
constexpr int sse4Flags = sse2Flags | CpuFlag::sse3 | CpuFlag::sse4;

// AVX needs three things: its feature bit, OSXSAVE, and an XCR0 that shows the system saves the
// AVX registers. Without either of the last two the result drops to sse4, even where XCR0 claims
// the AVX state, because that register only counts when OSXSAVE is set. SSE4.1 alone earns no sse4
// flag, so that processor ends at sse3. SSE without SSE2 still reports its flag but runs the plain
// level.
INSTANTIATE_TEST_SUITE_P (
    FakeProcessors, LevelOfFakeCpu,
    ::testing::Values (
        FakeCpuCase { "avxSaved", sse4Ecx | ecxAvx | ecxOsxsave, sseEdx, xcrSseAndAvxState,
                      sse4Flags | CpuFlag::avx, VectorLevel::avx },
        FakeCpuCase { "avxStateNotSaved", sse4Ecx | ecxAvx | ecxOsxsave, sseEdx, xcrSseStateOnly, sse4Flags,
                      VectorLevel::sse4 },
        FakeCpuCase { "avxWithoutOsxsave", sse4Ecx | ecxAvx, sseEdx, xcrSseAndAvxState, sse4Flags,
                      VectorLevel::sse4 },
        FakeCpuCase { "sse41WithoutSse42", ecxSse3 | ecxSse41, sseEdx, 0, sse2Flags | CpuFlag::sse3,
                      VectorLevel::sse3 },
        FakeCpuCase { "sse2Only", 0, sseEdx, 0, sse2Flags, VectorLevel::sse2 },
        FakeCpuCase { "noSse2", 0, edxSse, 0, CpuFlag::sse, VectorLevel::plain }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
class LevelSelector : public ::testing::Test
{
protected:
    // The member initialisers have already installed avxCpu when this body sets its bits. The
    // tests' AVX results thus depend on the installed fake showing changes made after
    // installation.
    LevelSelector()
    {
        avxCpu.features (sse4Ecx | ecxAvx | ecxOsxsave, sseEdx).extendedControlRegister0 (xcrSseAndAvxState);
    }

    FakeCpu avxCpu;
    // Must stay below avxCpu, since members are initialised in declaration order and this one is
    // built from it.
    ScopedFakeCpu installed { avxCpu };
    StandInLevels standIns;
};

// Construction alone binds nothing: until select is called, an operation such as add is a null
// pointer and must not be called.
TEST_F (LevelSelector, HoldsAnUnfilledTableBeforeTheFirstSelection)
{
    const VectorLevelSelector selector (standIns.bindings (allLevels), &detectCpuFlags);
    EXPECT_EQ (selector.level(), VectorLevel::none);
    EXPECT_FALSE (selector.ops().filled);
    EXPECT_EQ (selector.ops().add, nullptr);
}

// The argument is an upper limit, and -1 sets none. After the drop from avx to sse3, neither -1
// nor the higher limit sse4 raises the level again.
TEST_F (LevelSelector, ReselectionOnlyLowersTheLevel)
{
    VectorLevelSelector selector (standIns.bindings (allLevels), &detectCpuFlags);
    selector.select (-1);
    EXPECT_EQ (selector.level(), VectorLevel::avx);

    selector.select (VectorLevel::sse3);
    EXPECT_EQ (selector.level(), VectorLevel::sse3);
    EXPECT_EQ (&selector.ops(), standIns.binding (VectorLevel::sse3).ops);

    selector.select (-1);
    EXPECT_EQ (selector.level(), VectorLevel::sse3);
    selector.select (VectorLevel::sse4);
    EXPECT_EQ (selector.level(), VectorLevel::sse3);

    // No built level has the number 2. It lies below the lowest SIMD level, 3, so only plain fits
    // under the limit.
    selector.select (2);
    EXPECT_EQ (selector.level(), VectorLevel::plain);
}

// The fake processor supports AVX, but a level missing from the list cannot be chosen. From 0, 3
// and 5 the selector takes 5, which is sse4, and passes over the gap at 4.
TEST_F (LevelSelector, PicksOnlyLevelsTheBuildProvides)
{
    VectorLevelSelector withSse4 (standIns.bindings ({ 0, 3, 5 }), &detectCpuFlags);
    withSse4.select (-1);
    EXPECT_EQ (withSse4.level(), VectorLevel::sse4);

    VectorLevelSelector plainOnly (standIns.bindings ({ 0 }), &detectCpuFlags);
    plainOnly.select (-1);
    EXPECT_EQ (plainOnly.level(), VectorLevel::plain);
    EXPECT_EQ (&plainOnly.ops(), standIns.binding (VectorLevel::plain).ops);
}

// A list without plain is refused at construction, so select has a fallback whatever the processor
// supports.
TEST_F (LevelSelector, RequiresThePlainLevel)
{
    EXPECT_THROW (VectorLevelSelector (standIns.bindings ({ 5, 6 }), &detectCpuFlags), std::logic_error);
}

TEST_F (LevelSelector, ConcurrentFirstSelectionsAgree)
{
    VectorLevelSelector selector (standIns.bindings (allLevels), &detectCpuFlags);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and nothing
    // reallocates under them. The elements are read only after the joins.
    std::vector<const VectorOpTable*> seen (8);
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&selector, &seen, t] {
            // Each thread reads the table straight after its own call, so a select that returned
            // before the binding was complete would show up as a different address.
            selector.select (-1);
            seen[t] = &selector.ops();
        });
    for (auto& thread : threads)
        thread.join();

    for (const auto* table : seen)
        EXPECT_EQ (table, standIns.binding (VectorLevel::avx).ops);
}

//==============================================================================
// The level this processor must get, from the compiler's own processor query rather than the
// flags and the choice the selector uses: the first of AVX, SSE4.2, SSE3 and SSE2 that the
// processor (and, for AVX, the operating system) supports and the build provides, else plain.
int levelExpectedOfThisProcessor()
{
    __builtin_cpu_init();
    // The order matters: the loop returns the first match, so the best level has to come first. An
    // AVX processor with a build that stops at sse4 gets sse4.
    const std::pair<int, bool> candidates[] = { { VectorLevel::avx, __builtin_cpu_supports ("avx") != 0 },
                                                { VectorLevel::sse4, __builtin_cpu_supports ("sse4.2") != 0 },
                                                { VectorLevel::sse3, __builtin_cpu_supports ("sse3") != 0 },
                                                { VectorLevel::sse2, __builtin_cpu_supports ("sse2") != 0 } };
    const auto& built = builtVectorLevels();
    // The init-capture copies level because a structured binding cannot be captured directly
    // before C++20.
    for (const auto& [level, supported] : candidates)
        if (supported && std::any_of (built.begin(), built.end(), [level = level] (const auto& b) { return b.level == level; }))
            return level;
    return VectorLevel::plain;
}

// The selection is process-wide state that outlasts this test. Repeating it, with -1 or with best,
// must leave the level where it was.
TEST (ProcessVectorLevel, SelectsTheBestBuiltLevelOnceForThisProcessor)
{
    selectVectorLevel (-1);
    const int level = getVectorLevel();
    EXPECT_EQ (level, levelExpectedOfThisProcessor());
    EXPECT_TRUE (vectorOps().filled);

    selectVectorLevel (-1);
    selectVectorLevel (VectorLevel::best);
    EXPECT_EQ (getVectorLevel(), level);
}

TEST (ProcessVectorLevel, IsTheLevelExpectedOfThisProcessor)
{
    // Set by the runs on emulated processors, which know the level their processor must get.
    const char* expected = std::getenv ("VENDRIL_EXPECTED_VECTOR_LEVEL");
    // The variable holds the level as a number. This test selects nothing itself, so it sees
    // whatever level the process has already bound.
    if (expected == nullptr)
        GTEST_SKIP() << "no expected level given";
    EXPECT_EQ (getVectorLevel(), std::atoi (expected));
}

TEST (ProcessVectorLevel, ThePlainLevelIsAlwaysBuilt)
{
    const auto& levels = builtVectorLevels();
    const auto plain = std::find_if (levels.begin(), levels.end(),
                                     [] (const auto& b) { return b.level == VectorLevel::plain; });
    ASSERT_NE (plain, levels.end());
    EXPECT_EQ (plain->ops, &portableVectorOpTable());
}

// The result is that of "a > b ? a : b": when the comparison is false, as for equal values or a
// NaN on either side, the second operand comes back. The x86 maximum instructions behave the same
// way.
TEST (MaxOfTwoFloats, SecondWinsTiesAndNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (maxOfTwoFloats (2.0f, 1.0f), 2.0f);
    EXPECT_EQ (maxOfTwoFloats (1.0f, 2.0f), 2.0f);
    // The two zeros compare equal, so only the sign bit shows that the second one was returned.
    EXPECT_TRUE (std::signbit (maxOfTwoFloats (0.0f, -0.0f)));
    EXPECT_EQ (maxOfTwoFloats (nan, 3.0f), 3.0f);
    EXPECT_TRUE (std::isnan (maxOfTwoFloats (3.0f, nan)));
}
} // namespace

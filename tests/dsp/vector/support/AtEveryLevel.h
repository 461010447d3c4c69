#pragma once

#include "dsp/vector/CpuFlags.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorLevelRegistry.h"
#include "dsp/vector/VectorOps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace vendril::test
{
std::string vectorLevelName (int level);
}

/** Names a level in test output instead of dumping its bytes. */
inline void PrintTo (const VectorLevelBinding& binding, std::ostream* os)
{
    *os << vendril::test::vectorLevelName (binding.level);
}

namespace vendril::test
{
inline std::string vectorLevelName (int level)
{
    switch (level)
    {
        case VectorLevel::plain: return "plain";
        case VectorLevel::sse2: return "sse2";
        case VectorLevel::sse3: return "sse3";
        case VectorLevel::sse4: return "sse4";
        case VectorLevel::avx: return "avx";
        default: return "level" + std::to_string (level);
    }
}

/** True when this processor can run the level's code. */
inline bool processorRuns (const VectorLevelBinding& binding)
{
    return binding.requiredCpuFlag == 0 || (detectCpuFlags() & binding.requiredCpuFlag) != 0;
}

/** True in the runs of the suite on emulated processors (which name the level they expect). */
inline bool runsOnAnEmulatedProcessor()
{
    return std::getenv ("VENDRIL_EXPECTED_VECTOR_LEVEL") != nullptr;
}

/** The largest FFT order the emulated runs transform: above it one transform takes minutes there.
    The native run covers every order up to 24. */
constexpr int largestFftOrderUnderEmulation = 20;

/** Skips an FFT case of a larger order in the emulated runs. */
#define VENDRIL_SKIP_FFT_ORDER_UNDER_EMULATION(order)                                                         \
    if ((order) > vendril::test::largestFftOrderUnderEmulation && vendril::test::runsOnAnEmulatedProcessor()) \
    GTEST_SKIP() << "order " << (order) << " is too slow on an emulated processor"

/** Skips the running case when the processor lacks the level. */
#define VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED(binding) \
    if (! vendril::test::processorRuns (binding))    \
    GTEST_SKIP() << "this processor lacks the " << vendril::test::vectorLevelName ((binding).level) << " level"

/** A fixture whose cases run once per vector level the build provides, calling that level's
    table directly (the process-wide level cannot be switched back up). */
class AtEveryLevel : public ::testing::TestWithParam<VectorLevelBinding>
{
protected:
    void SetUp() override
    {
        VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam());
    }

    const VectorOpTable& ops() const { return *GetParam().ops; }
    int level() const { return GetParam().level; }
    bool isPlain() const { return level() == VectorLevel::plain; }
};

inline std::string levelTestName (const ::testing::TestParamInfo<VectorLevelBinding>& info)
{
    return vectorLevelName (info.param.level);
}
} // namespace vendril::test

#define VENDRIL_INSTANTIATE_AT_EVERY_LEVEL(suite)                                       \
    INSTANTIATE_TEST_SUITE_P (Levels, suite, ::testing::ValuesIn (builtVectorLevels()), \
                              vendril::test::levelTestName)

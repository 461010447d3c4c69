/*
 * Checks the V3 factory in the same spirit as the Pro one: which arguments it refuses, in what
 * order, and that a failed make leaves neither an engine nor memory behind. One table of arguments
 * is rewritten for each engine type and run once per type. The memory tests first count the
 * allocations of a successful make and then repeat it with a failure at each of those steps.
 */
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
struct V3FactoryCase
{
    const char* name;
    int blockSize;
    int channels;
    float sampleRate;
    int type;
    // The smallest stretch ratio the engine must be able to serve. The lower limit depends on the
    // type, as `smallestMinFactor` works out.
    float minFactor;
    int expected;
};

class V3EngineFactoryValidation : public ::testing::TestWithParam<V3FactoryCase>
{
};

std::string caseName (const ::testing::TestParamInfo<V3FactoryCase>& info)
{
    return info.param.name;
}

TEST_P (V3EngineFactoryValidation, ChecksItsArgumentsInOrder)
{
    const auto& c = GetParam();
    // Starts as a non-null value, so that the null check after a refusal proves the factory
    // cleared it.
    CKelvaneProV3If* engine = reinterpret_cast<CKelvaneProV3If*> (&engine);
    EXPECT_EQ (makeV3Engine (&engine, c.blockSize, c.channels, c.sampleRate, c.type, c.minFactor), c.expected);
    EXPECT_EQ (engine == nullptr, c.expected != DspStatus::ok);
    if (engine != nullptr)
    {
        EXPECT_EQ (destroyV3Engine (engine), DspStatus::ok);
    }
}

// The smallest minimum factor a type serves at 44.1 kHz: a synthesis hop of 2 from its analysis
// hop at that factor (1024 samples for the mobile engine, 512 for the others).
float smallestMinFactor (int type)
{
    // 512 x 0.004 and 1024 x 0.002 both give 2.048, just over the hop of 2. The row
    // \"MinFactorTooSmall\" scales the factor by 0.975, which gives 1.9968 and falls just short.
    // An unknown type gets the mobile value because it builds the mobile engine.
    return type == v3EngineProV3 || type == v3EngineEfficientV3 || type == v3EngineSoloV3 ? 0.004f : 0.002f;
}

// The validation table of one type; the rows about the other types keep their own type.
std::vector<V3FactoryCase> casesForType (int type)
{
    std::vector<V3FactoryCase> cases {
        V3FactoryCase { "Accepted", 1024, 2, 44100.0f, 1, 0.1f, DspStatus::ok },
        V3FactoryCase { "BlockAboveLimit", 1025, 2, 44100.0f, 1, 0.1f, DspStatus::badArgument },
        V3FactoryCase { "BlockZero", 0, 2, 44100.0f, 1, 0.1f, DspStatus::ok },
        V3FactoryCase { "BlockNegative", -1, 2, 44100.0f, 1, 0.1f, DspStatus::badArgument },
        V3FactoryCase { "LowestRate", 512, 2, 8000.0f, 1, 0.1f, DspStatus::ok },
        V3FactoryCase { "HighestRate", 512, 1, 384000.0f, 1, 0.1f, DspStatus::ok },
        V3FactoryCase { "RateTooLow", 512, 2, 7999.9f, 1, 0.1f, DspStatus::badSampleRate },
        V3FactoryCase { "RateTooHigh", 512, 2, 384000.1f, 1, 0.1f, DspStatus::badSampleRate },
        V3FactoryCase { "RateNotANumber", 512, 2, NAN, 1, 0.1f, DspStatus::badSampleRate },
        V3FactoryCase { "BlockCheckedBeforeChannels", 2000, 0, 44100.0f, 1, 0.1f, DspStatus::badArgument },
        V3FactoryCase { "RateCheckedBeforeChannels", 512, 0, 4000.0f, 1, 0.1f, DspStatus::badSampleRate },
        V3FactoryCase { "NoChannels", 512, 0, 44100.0f, 1, 0.1f, DspStatus::badChannelCount },
        V3FactoryCase { "TooManyChannels", 512, 49, 44100.0f, 1, 0.1f, DspStatus::badChannelCount },
        V3FactoryCase { "MostChannels", 512, 48, 44100.0f, 1, 0.1f, DspStatus::ok },
        V3FactoryCase { "MinFactorZero", 512, 2, 44100.0f, 1, 0.0f, DspStatus::badArgument },
        V3FactoryCase { "MinFactorNegative", 512, 2, 44100.0f, 1, -1.0f, DspStatus::badArgument },
        V3FactoryCase { "MinFactorNotANumber", 512, 2, 44100.0f, 1, NAN, DspStatus::badArgument },
        V3FactoryCase { "MinFactorTooSmall", 512, 2, 44100.0f, 1, smallestMinFactor (type) * 0.975f, DspStatus::badArgument },
        V3FactoryCase { "SmallestMinFactor", 512, 2, 44100.0f, 1, smallestMinFactor (type), DspStatus::ok },
        V3FactoryCase { "MinFactorAboveOneStage", 512, 2, 44100.0f, 1, 6.01f, DspStatus::badArgument },
        V3FactoryCase { "OtherTypeBuildsTheMobileEngine", 512, 2, 44100.0f, 7, 0.1f, DspStatus::ok },
        V3FactoryCase { "NegativeTypeBuildsTheMobileEngine", 512, 2, 44100.0f, -1, 0.1f, DspStatus::ok }
    };
    // Only rows that carry the \"Efficient\" type are switched to the requested one. The rows with
    // types 7 and -1 keep theirs, as they test what an unknown type builds.
    for (auto& c : cases)
        if (c.type == v3EngineEfficientV3)
            c.type = type;
    return cases;
}

// The same row names come back in each of the five instantiations; the prefix keeps the tests
// apart.
INSTANTIATE_TEST_SUITE_P (Efficient, V3EngineFactoryValidation, ::testing::ValuesIn (casesForType (v3EngineEfficientV3)), caseName);
INSTANTIATE_TEST_SUITE_P (Pro, V3EngineFactoryValidation, ::testing::ValuesIn (casesForType (v3EngineProV3)), caseName);
INSTANTIATE_TEST_SUITE_P (Mobile, V3EngineFactoryValidation, ::testing::ValuesIn (casesForType (v3EngineMobileV3)), caseName);
INSTANTIATE_TEST_SUITE_P (SoloV3, V3EngineFactoryValidation, ::testing::ValuesIn (casesForType (v3EngineSoloV3)), caseName);
INSTANTIATE_TEST_SUITE_P (OtherType, V3EngineFactoryValidation, ::testing::ValuesIn (casesForType (7)), caseName);

TEST (V3EngineFactory, TinyMinimumFactorIsRefusedPromptly)
{
    // Both factors are far below what any type serves: 0.001 gives a hop of 0.512 from 512 samples
    // and 1.024 from 1024, where 2 is needed.
    for (const int type : { 0, 1, 2, 3, 7 })
    {
        CKelvaneProV3If* engine = nullptr;
        const auto start = std::chrono::steady_clock::now();
        for (const float minFactor : { 0.001f, 1.0e-6f })
            EXPECT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, type, minFactor), DspStatus::badArgument) << "type " << type;
        EXPECT_EQ (engine, nullptr);
        // One second covers both makes of a type. It catches a factory that searches for a fitting
        // hop or starts to build large buffers before it refuses.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
    }
}

TEST (V3EngineFactory, NullArgumentsAreRefused)
{
    // This function takes the engine pointer by value, unlike `destroyProEngine`, which takes its
    // address. It therefore cannot clear the caller's variable, which must not be used after a
    // destroy.
    EXPECT_EQ (destroyV3Engine (nullptr), DspStatus::badArgument);
    EXPECT_EQ (makeV3Engine (nullptr, 1024, 2, 44100.0f, v3EngineEfficientV3, 0.1f), DspStatus::badArgument);
}

TEST (V3EngineFactory, OutOfMemoryLeavesNoEngine)
{
    CKelvaneProV3If* engine = nullptr;
    // Samples a failure at the very first block, an early one and a later one; the parameterised
    // test below goes through every step.
    for (const int successes : { 0, 10, 60 })
    {
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (successes);
        EXPECT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, v3EngineEfficientV3, 0.1f), DspStatus::outOfMemory);
        EXPECT_EQ (memory.liveBlocks(), 0) << "after " << successes << " blocks";
    }
    EXPECT_EQ (engine, nullptr);
    {
        vendril::test::ScopedFailingAllocations failing;
        EXPECT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, v3EngineEfficientV3, 0.1f), DspStatus::outOfMemory);
    }
    EXPECT_EQ (engine, nullptr);
    // The same arguments succeed once memory is back, so the refusals above came from memory alone
    // and left nothing behind that blocks a later make.
    EXPECT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, v3EngineEfficientV3, 0.1f), DspStatus::ok);
    EXPECT_EQ (destroyV3Engine (engine), DspStatus::ok);
}

class V3EngineFactoryAllocation : public ::testing::TestWithParam<int>
{
};

// Works in two passes: a make with enough memory tells how many blocks are requested, then one
// make per step fails at that step. The Pro test finds its end by trying; this one knows it
// beforehand.
TEST_P (V3EngineFactoryAllocation, FailingAtEachAllocationStepLeavesNoEngine)
{
    const int type = GetParam();
    int steps = 0;
    {
        // The counting scope is closed before the loop opens its own, so the two never overlap.
        vendril::test::ScopedDspMemory memory;
        CKelvaneProV3If* engine = nullptr;
        ASSERT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, type, 0.1f), DspStatus::ok);
        steps = memory.requests();
        EXPECT_EQ (destroyV3Engine (engine), DspStatus::ok);
        EXPECT_EQ (memory.liveBlocks(), 0);
    }
    // With zero steps the loop below would not run at all and the test would pass without having
    // checked anything.
    ASSERT_GT (steps, 0);
    // Stops before `steps`, since a make that is allowed that many blocks succeeds. With 3 steps
    // the rounds allow 0, 1 and 2 blocks.
    for (int successes = 0; successes < steps; ++successes)
    {
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (successes);
        CKelvaneProV3If* engine = reinterpret_cast<CKelvaneProV3If*> (&engine);
        EXPECT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, type, 0.1f), DspStatus::outOfMemory)
            << "after " << successes << " of " << steps << " blocks";
        EXPECT_EQ (engine, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0) << "after " << successes << " blocks";
    }
    // Tests the other allocation path; the loop above only starves DSP memory.
    vendril::test::ScopedFailingAllocations failing;
    CKelvaneProV3If* engine = nullptr;
    EXPECT_EQ (makeV3Engine (&engine, 1024, 2, 44100.0f, type, 0.1f), DspStatus::outOfMemory);
    EXPECT_EQ (engine, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Types, V3EngineFactoryAllocation,
                          ::testing::Values (0, 1, 2, 3, 7));
} // namespace

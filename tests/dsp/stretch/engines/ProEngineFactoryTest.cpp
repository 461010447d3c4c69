/*
 * Pins down what the Pro factory promises: a refused make reports a fixed status and leaves the
 * caller's pointer null, and an accepted one gives an engine that can be destroyed. A table of
 * arguments is crossed with six modes to fix the limits and the order of the checks. The
 * allocation tests then let memory run out one step later on each round until a make succeeds,
 * counting the blocks still alive after every round.
 */
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/stretch/support/McEngineTestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace
{
struct FactoryCase
{
    const char* name;
    int blockSize;
    int channels;
    float sampleRate;
    // Holds for the modes that add a mix channel. The two solo modes differ from it at 48 channels
    // only, which the test body corrects.
    int expected;
};

class ProEngineFactoryValidation : public ::testing::TestWithParam<std::tuple<FactoryCase, int>>
{
};

TEST_P (ProEngineFactoryValidation, ChecksItsArgumentsInOrder)
{
    const auto& [c, mode] = GetParam();
    // SOLO analyses the mono sum and keeps no mix channel: all 48 channels fit.
    const bool solo = mode == proEngineSolo || mode == proEngineSoloResampled;
    const int expected = solo && c.channels == 48 ? DspStatus::ok : c.expected;
    // The pointer starts as its own address, which is not null, so the null check after a refusal
    // passes only if the factory itself wrote null.
    CKelvaneProIf* engine = reinterpret_cast<CKelvaneProIf*> (&engine);
    EXPECT_EQ (makeProEngine (&engine, c.blockSize, c.channels, c.sampleRate, mode), expected);
    EXPECT_EQ (engine == nullptr, expected != DspStatus::ok);
    if (engine != nullptr)
    {
        EXPECT_EQ (destroyProEngine (&engine), DspStatus::ok);
    }
}

// The 15 rows meet 6 modes, which makes 90 tests. Rows with two wrong arguments fix the order of
// the checks: block 2000 with 0 channels must answer for the block, and 4000 Hz with 0 channels
// for the rate. The NaN row matters because NaN is neither below the lower limit nor above the
// upper one, so a plain range comparison would let it through.
INSTANTIATE_TEST_SUITE_P (
    Arguments, ProEngineFactoryValidation,
    ::testing::Combine (::testing::Values (FactoryCase { "LargestBlock", 1024, 2, 44100.0f, DspStatus::ok },
                                           FactoryCase { "BlockZero", 0, 2, 44100.0f, DspStatus::ok },
                                           FactoryCase { "BlockAboveLimit", 1025, 2, 44100.0f, DspStatus::badArgument },
                                           FactoryCase { "BlockNegative", -1, 2, 44100.0f, DspStatus::badArgument },
                                           FactoryCase { "LowestRate", 512, 2, 8000.0f, DspStatus::ok },
                                           FactoryCase { "HighestRate", 512, 1, 384000.0f, DspStatus::ok },
                                           FactoryCase { "RateTooLow", 512, 2, 7999.9f, DspStatus::badSampleRate },
                                           FactoryCase { "RateTooHigh", 512, 2, 384000.1f, DspStatus::badSampleRate },
                                           FactoryCase { "RateNotANumber", 512, 2, NAN, DspStatus::badSampleRate },
                                           FactoryCase { "BlockCheckedBeforeChannels", 2000, 0, 44100.0f, DspStatus::badArgument },
                                           FactoryCase { "RateCheckedBeforeChannels", 512, 0, 4000.0f, DspStatus::badSampleRate },
                                           FactoryCase { "NoChannels", 512, 0, 44100.0f, DspStatus::badChannelCount },
                                           FactoryCase { "MixChannelWouldExceedTables", 512, 48, 44100.0f, DspStatus::badChannelCount },
                                           FactoryCase { "TooManyChannels", 512, 49, 44100.0f, DspStatus::badChannelCount },
                                           FactoryCase { "MostChannels", 512, 47, 44100.0f, DspStatus::ok }),
                        ::testing::Values (proEnginePro, proEngineTransient, proEngineEfficient, proEngineEfficientAlternative,
                                           proEngineSolo, proEngineSoloResampled)),
    [] (const ::testing::TestParamInfo<std::tuple<FactoryCase, int>>& row) {
        // Each row runs once per mode, so the mode number is appended to keep the test names
        // unique.
        return std::string (std::get<0> (row.param).name) + "Mode" + std::to_string (std::get<1> (row.param));
    });

TEST (ProEngineFactory, UnknownModesAreRefused)
{
    for (const int mode : { 6, -1 })
    {
        CKelvaneProIf* engine = reinterpret_cast<CKelvaneProIf*> (&engine);
        EXPECT_EQ (makeProEngine (&engine, 512, 2, 44100.0f, mode), DspStatus::badArgument) << mode;
        EXPECT_EQ (engine, nullptr);
    }
    // The other arguments are valid here, so the refusal can only come from the null address.
    EXPECT_EQ (makeProEngine (nullptr, 512, 2, 44100.0f, proEngineEfficient), DspStatus::badArgument);
}

TEST (ProEngineFactory, DestroyOnNullIsRefused)
{
    CKelvaneProIf* engine = nullptr;
    EXPECT_EQ (destroyProEngine (&engine), DspStatus::badArgument);
    EXPECT_EQ (engine, nullptr);
}

class ProEngineFactoryAllocation : public ::testing::TestWithParam<int>
{
};

// Round n lets n DSP allocations succeed and fails after that. The first round that builds an
// engine ends the loop, so `successes` finishes as the number of allocations a make needs.
TEST_P (ProEngineFactoryAllocation, AFailureAtEveryAllocationStepLeavesNoEngineAndNoMemory)
{
    const int mode = GetParam();
    int successes = 0;
    for (;; ++successes)
    {
        SCOPED_TRACE (successes);
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (successes);
        CKelvaneProIf* engine = reinterpret_cast<CKelvaneProIf*> (&engine);
        const int status = makeProEngine (&engine, 1024, 3, 44100.0f, mode);
        if (status == DspStatus::ok)
        {
            EXPECT_EQ (destroyProEngine (&engine), DspStatus::ok);
            // Read while `memory` is still in scope, after the destroy: a block the engine failed
            // to give back would still be counted.
            EXPECT_EQ (memory.liveBlocks(), 0);
            break;
        }
        EXPECT_EQ (status, DspStatus::outOfMemory);
        EXPECT_EQ (engine, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0);
        // Ends the loop if no number of allocations ever leads to a successful make.
        ASSERT_LT (successes, 500);
    }
    EXPECT_GT (successes, 20); // every array of the engine comes from DSP memory

    CKelvaneProIf* engine = reinterpret_cast<CKelvaneProIf*> (&engine);
    {
        // The rounds above starve DSP memory; this make fails through the other allocation hook.
        // The inner scope ends before the pointer is checked, so the failure covers little more
        // than the make.
        vendril::test::ScopedFailingAllocations failing;
        EXPECT_EQ (makeProEngine (&engine, 1024, 2, 44100.0f, mode), DspStatus::outOfMemory);
    }
    EXPECT_EQ (engine, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Modes, ProEngineFactoryAllocation,
                          ::testing::Values (proEnginePro, proEngineEfficient, proEngineSolo, proEngineSoloResampled));
} // namespace

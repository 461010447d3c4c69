/*
 * Checks how a stretch core turns a stretch and a pitch into whole-sample hops, repeated frames,
 * step counts, latency and a bound on its input. The fixture initialises a core at 44.1 kHz with a
 * minimum factor of 0.1; a test then sets factors and reads the getters, and where the sequence of
 * frames matters it also drives the core through a CoreFrameRunner. The getters answer for the
 * factors last accepted, so the order of set and read matters, and a refused call must leave them
 * as they were.
 */
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "tests/dsp/stretch/support/V3CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class EfficientCore : public ::testing::Test
{
protected:
    // gtest creates the fixture without arguments, hence the default channel count. init() is
    // checked with EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow.
    explicit EfficientCore (int channels = 2) : core (channels, 44100.0f, 0.1f) { EXPECT_EQ (core.init(), 0); }

    // The parameters are copies, so what setFactors writes back through the pointers is lost here;
    // a test of the written-back values has to call setFactors itself.
    int set (float stretch, float pitch = 1.0f)
    {
        return core.setFactors (&stretch, &pitch, true, false);
    }

    CKelvaneEffV3Core core;
};

struct HopCase
{
    float factor;
    int analysisHop;
    int synthesisHop;
};

class EfficientCoreHops : public EfficientCore, public ::testing::WithParamInterface<HopCase>
{
};

struct RepeatCase
{
    float factor;
    int repeatCount;
};

class EfficientCoreRepetition : public EfficientCore, public ::testing::WithParamInterface<RepeatCase>
{
};

TEST_P (EfficientCoreHops, FollowTheTimeFactor)
{
    ASSERT_EQ (set (GetParam().factor), DspStatus::ok);
    EXPECT_EQ (core.getAnalysisHop(), GetParam().analysisHop);
    EXPECT_EQ (core.getFrameStep(), GetParam().synthesisHop);
    EXPECT_EQ (core.getStepInputLength(), GetParam().analysisHop);
    EXPECT_EQ (core.getOutputHop(), GetParam().synthesisHop);
}

// The synthesis hop is the analysis hop times the factor one frame realises, rounded: 512 x 2.2 =
// 1126.4 gives 1126. At 8 each analysed frame is used three times, so one frame covers only 8 / 3,
// and 128 x 2.667 = 341.3 gives 341.
INSTANTIATE_TEST_SUITE_P (At44k1, EfficientCoreHops,
                          ::testing::Values (HopCase { 1.0f, 512, 512 }, HopCase { 2.0f, 512, 1024 },
                                             HopCase { 2.2f, 512, 1126 }, HopCase { 3.0f, 256, 768 },
                                             HopCase { 4.0f, 128, 512 }, HopCase { 6.0f, 64, 384 },
                                             HopCase { 0.1f, 512, 51 }, HopCase { 8.0f, 128, 341 }));

// The static function and the core must agree on the count. With repeats the core's own time
// factor is the requested one divided by the count: 100 / 26 = 3.85 stays under 4. A factor of 6
// still runs without repeats, hence the second limit.
TEST_P (EfficientCoreRepetition, SpreadsLargeFactorsOverRepeatedFrames)
{
    EXPECT_EQ (CKelvaneEffV3Core::repeatCountFor (GetParam().factor), GetParam().repeatCount);
    ASSERT_EQ (set (GetParam().factor), DspStatus::ok);
    EXPECT_EQ (core.getRepeatCount(), GetParam().repeatCount);
    EXPECT_LE (core.getTimeFactor(), GetParam().repeatCount > 1 ? 4.0f : 6.0f);
}

INSTANTIATE_TEST_SUITE_P (Factors, EfficientCoreRepetition,
                          ::testing::Values (RepeatCase { 1.0f, 1 }, RepeatCase { 6.0f, 1 }, RepeatCase { 6.01f, 2 },
                                             RepeatCase { 8.0f, 3 }, RepeatCase { 12.0f, 5 }, RepeatCase { 100.0f, 26 }));

TEST_F (EfficientCore, RepeatedFramesRunOnlyTheSynthesisStages)
{
    v3test::CoreFrameRunner runner (core);
    ASSERT_EQ (set (8.0f), DspStatus::ok);
    // Full frame, then two repeats, then full again.
    for (const int expected : { 10, 4, 4, 10, 4 })
    {
        // Asked for zero output frames, the count is that of the next frame, so it has to be read
        // before runFrame moves the cycle on.
        EXPECT_EQ (core.getStepCount (0), expected);
        EXPECT_GT (runner.runFrame (0.1f), 0);
    }
    // Next: the second repeat, then a full frame.
    EXPECT_FALSE (core.stepConsumesInput (0));
    // The argument looks that many frames ahead without running them.
    EXPECT_TRUE (core.stepConsumesInput (1));
    EXPECT_FALSE (core.stepConsumesInput (2));
}

TEST_F (EfficientCore, BypassDeliversExactlyTheOutputHop)
{
    v3test::CoreFrameRunner runner (core);
    ASSERT_EQ (set (1.5f, 1.25f), DspStatus::ok);
    core.setResampleBypass (1);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ (runner.runFrame (0.1f), core.getOutputHop());
    // With the resampler bypassed its delay drops out of the latency: 2048 / 1.25 = 1638.4, cut to
    // 1638.
    EXPECT_EQ (core.getLatency(), static_cast<int> (2048 / core.getPitchFactor()));
}

TEST_F (EfficientCore, LatencyIsHalfAFrameAtThePitch)
{
    ASSERT_EQ (set (1.0f), DspStatus::ok);
    EXPECT_EQ (core.getLatency(), 2048 + CFastResample::delayFrames);
    ASSERT_EQ (set (1.0f, 2.0f), DspStatus::ok);
    // Only the half frame scales with the pitch, 2048 / 2 = 1024; the resampler's delay is added
    // whole.
    EXPECT_EQ (core.getLatency(), 1024 + CFastResample::delayFrames);
}

TEST_F (EfficientCore, RepeatModeIsRefusedWhileFramesRepeat)
{
    ASSERT_EQ (set (8.0f), DspStatus::ok);
    EXPECT_EQ (core.setCoreFlags (true, true), DspStatus::badArgument);
    // The refused call must not leave either flag half set.
    EXPECT_EQ (core.getRepeatMode(), 0);
    EXPECT_EQ (core.getAnalyseRepeats(), 0);
    ASSERT_EQ (set (2.0f), DspStatus::ok);
    EXPECT_EQ (core.setCoreFlags (true, true), DspStatus::ok);
    // A factor of 2 needs no repeats of its own, so the count of 2 comes from the flag alone.
    EXPECT_EQ (core.getRepeatCount(), 2);
    EXPECT_EQ (core.getAnalyseRepeats(), 1);
    EXPECT_EQ (core.setCoreFlags (false, true), DspStatus::ok);
    EXPECT_EQ (core.getRepeatCount(), 1);
    // Without the first flag the second has no effect, although it was passed as true.
    EXPECT_EQ (core.getAnalyseRepeats(), 0);
}

TEST_F (EfficientCore, RefusedFactorsChangeNothing)
{
    // The state the refusals are measured against: 512 x 2 gives the frame step of 1024.
    ASSERT_EQ (set (2.0f), DspStatus::ok);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> refused[] = {
        { nan, 1.0f },
        { 1.0f, nan },
        { inf, 1.0f },
        { 0.0f, 1.0f },
        { 1.0f, -1.0f },
        { 0.09f, 1.0f },
        { 0.2f, 0.4f }, // product below the minimum factor
        { 20.0f, 0.05f }, // one frame's output would not fit the buffers
        { 0.004f, 50.0f } // a frame would produce almost nothing
    };
    for (const auto& [stretch, pitch] : refused)
    {
        EXPECT_EQ (set (stretch, pitch), DspStatus::badArgument) << stretch << " x " << pitch;
        EXPECT_EQ (core.getFrameStep(), 1024);
        EXPECT_FLOAT_EQ (core.getTimeFactor(), 2.0f);
        EXPECT_FLOAT_EQ (core.getPitchFactor(), 1.0f);
    }
}

TEST_F (EfficientCore, WritesBackTheRealisedFactor)
{
    // 512 x 1.3 = 665.6: the nearest hop is 666 (truncation would leave the pitch 4.7 cents flat).
    float stretch = 1.3f, pitch = 1.0f;
    ASSERT_EQ (core.setFactors (&stretch, &pitch, true, false), DspStatus::ok);
    EXPECT_FLOAT_EQ (pitch, 666.0f / 512.0f / 1.3f);
    // The first call overwrote the pitch with about 1.0006, so both inputs are set anew. With
    // false as the third argument the pitch is kept and the stretch takes up the rounding: 666 /
    // 512 = 1.30078.
    stretch = 1.3f;
    pitch = 1.0f;
    ASSERT_EQ (core.setFactors (&stretch, &pitch, false, false), DspStatus::ok);
    EXPECT_FLOAT_EQ (pitch, 1.0f);
    EXPECT_FLOAT_EQ (stretch, 666.0f / 512.0f);
}

TEST_F (EfficientCore, FrameNeedsFollowTheMinimumFactor)
{
    // l (512) x ((prime frames 2048 + output hop 512) / (l x 0.1) + 1)
    EXPECT_EQ (core.getMaxFramesNeeded(), 26112);
    EXPECT_EQ (core.getAnalysisHop(), 512);
    EXPECT_EQ (core.getPrimeFrames(), 2048);
    ASSERT_EQ (set (1.0f), DspStatus::ok);
    // 1000 output frames take two hops of 512, 511 fit into one.
    EXPECT_EQ (core.getStepCount (1000), 2 * 10);
    EXPECT_EQ (core.getStepCount (511), 10);
}

TEST (EfficientCoreMinFactor, RefusedWhenTheSynthesisHopVanishes)
{
    // The hop at the minimum factor must reach 2 before rounding: 512 x 0.004 = 2.048 passes, 512
    // x 0.0039 = 1.997 does not.
    EXPECT_TRUE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, 0.1f));
    EXPECT_TRUE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, 0.004f));
    EXPECT_FALSE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, 0.0039f));
    EXPECT_FALSE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, 0.0035f)); // a hop of 1.79 rounds to 2
    EXPECT_FALSE (CKelvaneEffV3Core::acceptsMinFactor (8000.0f, 0.004f)); // half the hop at 8 kHz
    EXPECT_FALSE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, 0.001f));
    EXPECT_FALSE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, 7.0f));
    EXPECT_FALSE (CKelvaneEffV3Core::acceptsMinFactor (44100.0f, std::numeric_limits<float>::quiet_NaN()));
}
} // namespace

/*
 * Checks the hops, the input bound and the minimum factor of a stretch core that advances by a
 * quarter frame, 1024 samples at 44.1 kHz, while the factor is low. The fixture initialises the
 * core with a minimum factor of 0.1, and its tests set factors before they read the getters.
 */
#include "dsp/stretch/engines/v3/CKelvaneEffV3mobileCore.h"
#include "dsp/kernels/DspStatus.h"

#include <gtest/gtest.h>

namespace
{
class MobileCore : public ::testing::Test
{
protected:
    MobileCore() : core (2, 44100.0f, 0.1f) { EXPECT_EQ (core.init(), 0); }

    int set (float stretch, float pitch = 1.0f) { return core.setFactors (&stretch, &pitch, true, false); }

    CKelvaneEffV3mobileCore core;
};

struct MobileHopCase
{
    float factor;
    int analysisHop;
    int synthesisHop;
};

class MobileCoreHops : public MobileCore, public ::testing::WithParamInterface<MobileHopCase>
{
};

TEST_P (MobileCoreHops, QuarterFramesUpToOneAndAHalfThenTheEfficientTable)
{
    ASSERT_EQ (set (GetParam().factor), DspStatus::ok);
    EXPECT_EQ (core.getAnalysisHop(), GetParam().analysisHop);
    EXPECT_EQ (core.getFrameStep(), GetParam().synthesisHop);
    EXPECT_EQ (core.getStepInputLength(), GetParam().analysisHop);
    EXPECT_EQ (core.getOutputHop(), GetParam().synthesisHop);
}

// 1.5 itself still takes the long hop, 1024 x 1.5 = 1536; just above it 512 x 1.51 = 773.1 gives
// 773.
INSTANTIATE_TEST_SUITE_P (At44k1, MobileCoreHops,
                          ::testing::Values (MobileHopCase { 0.1f, 1024, 102 }, MobileHopCase { 1.0f, 1024, 1024 },
                                             MobileHopCase { 1.5f, 1024, 1536 }, MobileHopCase { 1.51f, 512, 773 },
                                             MobileHopCase { 2.0f, 512, 1024 }, MobileHopCase { 3.0f, 256, 768 },
                                             MobileHopCase { 4.0f, 128, 512 }, MobileHopCase { 6.0f, 64, 384 },
                                             MobileHopCase { 8.0f, 128, 341 }));

TEST_F (MobileCore, FrameNeedsTakeTheMinimumFactorsHopsAndKeepTheCurrentOnes)
{
    ASSERT_EQ (set (1.0f), DspStatus::ok);
    // l (1024) x ((prime frames 2048 + output hop 102) / (l x 0.1) + 1), from the hops of 0.1
    EXPECT_EQ (core.getMaxFramesNeeded(), 22524);
    // Working out the bound must not leave the hops of 0.1 in the core: the output hop is still
    // 1024, not 102.
    EXPECT_EQ (core.getStepInputLength(), 1024);
    EXPECT_EQ (core.getOutputHop(), 1024);
}

TEST_F (MobileCore, HasNoTransientPositions)
{
    ASSERT_EQ (set (2.0f), DspStatus::ok);
    core.setTransientPosition (4000);
    // No frame has run since the position was set, so it counts as passed only because the core
    // ignores it.
    EXPECT_TRUE (core.isTransientPassed());
}

TEST (MobileCoreMinFactor, RefusedWhenTheQuarterFrameHopVanishes)
{
    // 1024 x 0.002 = 2.048 reaches a hop of 2, 1024 x 0.0019 = 1.946 does not.
    EXPECT_TRUE (CKelvaneEffV3mobileCore::acceptsMinFactor (44100.0f, 0.002f));
    EXPECT_FALSE (CKelvaneEffV3mobileCore::acceptsMinFactor (44100.0f, 0.0019f));
    EXPECT_FALSE (CKelvaneEffV3mobileCore::acceptsMinFactor (44100.0f, 7.0f));
}
} // namespace

#include "dsp/stretch/vocoder/V3SideInputPath.h"

#include <gtest/gtest.h>

namespace
{
constexpr int sideWindowLength = 4096;

struct QuarterRuleCase
{
    int taken; // bins of [1000, 1100) the vocoder marked
    bool allTaken; // whether the whole range goes to the side input
};

class V3SideInputQuarterRule : public ::testing::TestWithParam<QuarterRuleCase>
{
};

TEST_P (V3SideInputQuarterRule, NearlyCompleteRangesAreCompleted)
{
    V3SideInputPath side;
    side.init (1, sideWindowLength, sideWindowLength, 512);
    side.clearMasks();
    for (int bin = 1000; bin < 1000 + GetParam().taken; ++bin)
        side.take (bin);
    side.completeRange (1000, 1100, GetParam().taken);
    int fromSide = 0;
    for (int bin = 1000; bin < 1100; ++bin)
    {
        EXPECT_EQ (side.sideMask()[2 * bin], side.sideMask()[2 * bin + 1]);
        EXPECT_EQ (side.sideMask()[2 * bin] + side.ownMask()[2 * bin], 1.0f);
        fromSide += side.sideMask()[2 * bin] == 1.0f ? 1 : 0;
    }
    EXPECT_EQ (fromSide, GetParam().allTaken ? 100 : GetParam().taken);
    // DC and Nyquist come from the vocoder alone: its input already holds the side band.
    EXPECT_EQ (side.sideMask()[0] + side.sideMask()[1], 0.0f);
    EXPECT_EQ (side.ownMask()[0] + side.ownMask()[1], 2.0f);
}

INSTANTIATE_TEST_SUITE_P (Counts, V3SideInputQuarterRule,
                          ::testing::Values (QuarterRuleCase { 0, false }, QuarterRuleCase { 50, false },
                                             QuarterRuleCase { 74, false }, QuarterRuleCase { 75, true },
                                             QuarterRuleCase { 90, true }, QuarterRuleCase { 100, true }));

TEST (V3SideInputPath, CrossfadeWindowIsPowerComplementaryOverOneHop)
{
    constexpr int synthesisHop = 512;
    V3SideInputPath side;
    side.init (1, sideWindowLength, sideWindowLength, synthesisHop);
    const float* w = side.window();
    EXPECT_EQ (w[sideWindowLength / 2 - synthesisHop - 1], 0.0f);
    EXPECT_EQ (w[sideWindowLength / 2 + synthesisHop], 0.0f);
    for (int i = 0; i < synthesisHop; ++i)
    {
        // The window is applied twice; the two hops it spans overlap-add to one.
        const float rising = w[sideWindowLength / 2 - synthesisHop + i], falling = w[sideWindowLength / 2 + i];
        EXPECT_NEAR (rising * rising + falling * falling, 1.0f, 2e-3) << "sample " << i;
    }
}
} // namespace

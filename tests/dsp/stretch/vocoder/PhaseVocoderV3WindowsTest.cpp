/*
 * Checks the windows that a stretch ratio selects and the onset gains taken from them. Each test
 * calls init with the length, then update with the new ratio and the one in use (0 for none), and
 * only then reads the windows. Expected values come from closed formulas or plain sums over half a
 * window. The last test also feeds the product window to two normalisers, to compare a primed
 * start with a settled run.
 */
#include "dsp/stretch/vocoder/PhaseVocoderV3Windows.h"

#include "dsp/stretch/vocoder/RunningOlaNormaliser.h"

#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int testedWindowLength = 4096;

struct WindowSwitch
{
    float previous; // ratio built first (from nothing in use)
    float next; // then this ratio, with `previous` in use
    int analysisPower; // after the change
    bool asymmetricSynthesis; // after the change
    bool rebuilt;
};

class PhaseVocoderV3WindowSwitching : public ::testing::TestWithParam<WindowSwitch>
{
};

double hammingPower (int i, int power)
{
    // Dividing by the length less one makes the window symmetric, its top between samples 2047 and
    // 2048. At sample 0 the base is 0.07672: about 3.5e-5 at power 4 and 4.5e-4 at power 3, which
    // a tolerance of 1e-6 tells apart.
    return std::pow (0.53836 - 0.46164 * std::cos (twoPi<double> * i / (testedWindowLength - 1)), power);
}

TEST_P (PhaseVocoderV3WindowSwitching, FollowsTheRatioWithHysteresis)
{
    const auto& c = GetParam();
    PhaseVocoderV3Windows windows;
    windows.init (testedWindowLength);
    ASSERT_TRUE (windows.update (c.previous, 0.0f));
    EXPECT_EQ (windows.update (c.next, c.previous), c.rebuilt);
    EXPECT_EQ (windows.analysisPower(), c.analysisPower);
    EXPECT_EQ (windows.synthesisIsAsymmetric(), c.asymmetricSynthesis);
    for (int i : { 0, 700, testedWindowLength / 2, 3000, testedWindowLength - 1 })
    {
        EXPECT_NEAR (windows.analysis()[i], hammingPower (i, c.analysisPower), 1e-6) << "sample " << i;
        EXPECT_FLOAT_EQ (windows.product()[i], windows.analysis()[i] * windows.synthesis()[i]);
    }
}

INSTANTIATE_TEST_SUITE_P (RatioChanges, PhaseVocoderV3WindowSwitching,
                          ::testing::Values (WindowSwitch { 1.0f, 1.2f, 4, false, false },
                                             WindowSwitch { 1.2f, 1.5f, 3, false, true },
                                             WindowSwitch { 2.0f, 1.49f, 4, false, true },
                                             WindowSwitch { 2.0f, 3.0f, 3, false, false },
                                             WindowSwitch { 0.8f, 0.7f, 4, false, false },
                                             WindowSwitch { 1.2f, 0.7f, 4, true, true },
                                             WindowSwitch { 0.7f, 0.6f, 4, true, false },
                                             WindowSwitch { 0.7f, 0.8f, 4, false, true },
                                             WindowSwitch { 0.7f, 0.9f, 4, false, true }));

TEST (PhaseVocoderV3Windows, AsymmetricSynthesisRisesSteeplyAndFallsShort)
{
    PhaseVocoderV3Windows windows;
    windows.init (testedWindowLength);
    windows.update (0.5f, 0.0f);
    ASSERT_TRUE (windows.synthesisIsAsymmetric());
    const float* w = windows.synthesis();
    for (int i : { 1, 300, 1000, 2047 })
    {
        // One raised cosine serves both halves, at power 10 for the rise and power 3 for the
        // mirrored fall. At sample 1000 it is about 0.482, so the rise has reached only 0.0007
        // where the fall's mirror sample still has 0.112.
        const double raised = 0.5 - 0.5 * std::cos (twoPi<double> * i / (testedWindowLength - 1));
        const double rising = std::pow (raised, 10);
        EXPECT_NEAR (w[i], rising < 1e-20 ? 0.0 : rising, 1e-6) << "sample " << i;
        EXPECT_NEAR (w[testedWindowLength - 1 - i], std::pow (raised, 3), 1e-6) << "sample " << testedWindowLength - 1 - i;
    }
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_EQ (w[1], 0.0f); // below 1e-20 after a few powers
}

TEST (PhaseVocoderV3Windows, OnsetGainRestoresTheFallingHalfsWeight)
{
    PhaseVocoderV3Windows windows;
    windows.init (testedWindowLength);
    windows.update (1.0f, 0.0f);
    double whole = 0.0, firstHop = 0.0;
    for (int i = testedWindowLength / 2; i < testedWindowLength; ++i)
        whole += windows.analysis()[i];
    for (int i = testedWindowLength / 2; i < testedWindowLength / 2 + 512; ++i)
        firstHop += windows.analysis()[i];
    EXPECT_NEAR (windows.onsetGain (512), whole / firstHop, 1e-4);
    EXPECT_GT (windows.onsetGain (512), 1.0f);
    // A hop of half the window covers the whole falling half, so both sums are the same and the
    // gain is 1.
    EXPECT_NEAR (windows.onsetGain (testedWindowLength / 2), 1.0f, 1e-6);
}

// A stream that starts as if preceded by synthesised frames: the first frame's gains are those
// that a long run reaches at the same hop, and its onset gain is the falling half's share of the
// window product (what the normalisation divides by), smaller than the analysis window's.
TEST (PhaseVocoderV3Windows, StartIsScaledLikeALongRun)
{
    constexpr int hop = 256;
    PhaseVocoderV3Windows windows;
    windows.init (testedWindowLength);
    windows.update (0.5f, 0.0f);
    ASSERT_TRUE (windows.synthesisIsAsymmetric());

    RunningOlaNormaliser primed, longRun;
    for (auto* normaliser : { &primed, &longRun })
    {
        normaliser->init (testedWindowLength);
        normaliser->restart (hop);
    }
    primed.addEarlierFrames (windows.product(), hop);
    primed.advance (windows.product(), hop);
    // 17 advances, one more than the 16 frames that overlap at a sample, so the gains compared
    // below belong to a hop with every overlapping frame in it.
    for (int frame = 0; frame <= testedWindowLength / hop; ++frame)
        longRun.advance (windows.product(), hop);
    for (int i = 0; i < hop; ++i)
        EXPECT_NEAR (primed.gains()[i] / longRun.gains()[i], 1.0f, 1e-5f) << "sample " << i;

    double whole = 0.0, firstHop = 0.0;
    for (int i = testedWindowLength / 2; i < testedWindowLength; ++i)
        whole += windows.product()[i];
    for (int i = testedWindowLength / 2; i < testedWindowLength / 2 + hop; ++i)
        firstHop += windows.product()[i];
    EXPECT_NEAR (windows.startOnsetGain (hop), whole / firstHop, 1e-4);
    // The synthesis window falls from the centre too, so the product has more of its weight in the
    // first hop and needs less gain.
    EXPECT_LT (windows.startOnsetGain (hop), windows.onsetGain (hop));
}
} // namespace

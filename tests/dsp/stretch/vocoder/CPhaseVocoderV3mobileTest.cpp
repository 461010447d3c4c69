/*
 * Checks the mobile vocoder through its output and its visible state: reconstruction at ratio one,
 * window shape, output level, channel separation and phase restarts at onsets. Tests that process
 * audio here build a staged run from a channel count and a pair of hops, analysis first, push
 * channels of samples through it and then query the vocoder the run owns. That vocoder keeps its
 * state between run calls, which the window-switch and onset tests depend on.
 */
#include "dsp/stretch/vocoder/CPhaseVocoderV3mobile.h"
#include "tests/dsp/stretch/support/StagedVocoderRun.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int mobileWindowLength = v3test::vocoderFrameLength;

using Hops = v3test::VocoderHops;
using MobileVocoderRun = v3test::StagedVocoderRun<CPhaseVocoderV3mobile>;

// Reference window computed independently of the vocoder. Dividing by the length minus one makes
// it symmetric, with both ends at 0.53836 - 0.46164 = 0.07672 rather than zero.
float hamming (int i)
{
    return 0.53836f - 0.46164f * static_cast<float> (std::cos (2.0 * M_PI * i / (mobileWindowLength - 1)));
}
} // namespace

TEST (CPhaseVocoderV3mobile, PassThroughAtRatioOneReconstructsTheInput)
{
    MobileVocoderRun run (2, { 1024, 1024 });
    // Different seeds give the channels different noise, so swapped or mixed channels would fail
    // the SNR check.
    const v3test::Channels input { v3test::whiteNoise (44100, 7), v3test::whiteNoise (44100, 8) };
    const auto output = run.run (input);
    EXPECT_TRUE (run.vocoder.isPassThrough());
    for (size_t c = 0; c < 2; ++c)
        EXPECT_GE (v3test::snrDb (input[c], output[c], 0, 40000, mobileWindowLength - 1024), 80.0) << "channel " << c;
}

struct WindowCase
{
    Hops hops;
    int power;
};

class CPhaseVocoderV3mobileWindows : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (CPhaseVocoderV3mobileWindows, AnalysisPowerFollowsTheRatioAndSynthesisCopiesIt)
{
    MobileVocoderRun run (1, GetParam().hops);
    const auto& windows = run.vocoder.getWindows();
    for (int i : { 0, 300, 1000, 2047, 3500 })
    {
        EXPECT_NEAR (windows.analysis()[i], std::pow (hamming (i), GetParam().power), 1e-5f) << i;
        // Exact equality, unlike the tolerance above: the synthesis window must hold the same
        // floats, not merely the same formula.
        EXPECT_EQ (windows.synthesis()[i], windows.analysis()[i]) << i;
    }
}

// The ratio is synthesis hop over analysis hop. 1535 / 1024 is just under 1.5 and expects power 2,
// while 1536 / 1024 is exactly 1.5 and expects 3, so the pair pins the boundary and the side it
// belongs to.
INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3mobileWindows,
                          ::testing::Values (WindowCase { { 1024, 512 }, 2 }, WindowCase { { 1024, 1535 }, 2 },
                                             WindowCase { { 1024, 1536 }, 3 }, WindowCase { { 128, 512 }, 3 }));

TEST (CPhaseVocoderV3mobile, WindowsSwitchOnlyAcrossTheSharperRatio)
{
    MobileVocoderRun run (1, { 1024, 1024 });
    run.run ({ v3test::whiteNoise (8192, 3) });
    run.vocoder.reconfigure (mobileWindowLength, 512, 1024, 2.0f);
    EXPECT_EQ (run.vocoder.getWindows().analysisPower(), 3);
    // Ratios 2 and 3 both lie above the 1.5 boundary, so the power stays at 3.
    run.vocoder.reconfigure (mobileWindowLength, 512, 1536, 3.0f);
    EXPECT_EQ (run.vocoder.getWindows().analysisPower(), 3);
    EXPECT_EQ (run.vocoder.getWindows().synthesis()[1000], run.vocoder.getWindows().analysis()[1000]);
}

class CPhaseVocoderV3mobileNormalisation : public ::testing::TestWithParam<Hops>
{
};

TEST_P (CPhaseVocoderV3mobileNormalisation, CoherentSignalsKeepTheirLevel)
{
    MobileVocoderRun run (1, GetParam());
    const v3test::Channels input { v3test::partials (44100 * 2, { 220.0, 1234.5, 5000.0, 9876.0 }, 0.1f) };
    const auto output = run.run (input);
    EXPECT_FALSE (run.vocoder.isPassThrough());
    EXPECT_NEAR (v3test::levelDb (output[0], static_cast<size_t> (2 * mobileWindowLength), input[0]), 0.0, 0.5);
}

// Ratios 0.5, 2 and 4 cover both window powers. Equal hops can't be added, because they pass
// through and the test expects otherwise.
INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3mobileNormalisation,
                          ::testing::Values (Hops { 1024, 512 }, Hops { 512, 1024 }, Hops { 128, 512 }));

TEST (CPhaseVocoderV3mobile, AHopChangeCarriesTheOutputOverToTheNewGains)
{
    v3test::expectLevelThroughAHopChange<CPhaseVocoderV3mobile>();
}

TEST (CPhaseVocoderV3mobile, ALeftOnlySignalLeavesTheRightChannelSilent)
{
    MobileVocoderRun run (2, { 512, 1024 });
    const v3test::Channels input { v3test::partials (44100, { 440.0, 3000.0 }, 0.3f), std::vector<float> (44100, 0.0f) };
    const auto output = run.run (input);
    const double left = v3test::rms (output[0], mobileWindowLength, output[0].size());
    const double right = v3test::rms (output[1], 0, output[1].size());
    // The small term keeps the logarithm finite when the right channel is exactly zero, giving
    // -600 dB. The right channel is measured from sample 0, so leakage during start-up counts too.
    EXPECT_LE (20.0 * std::log10 (right / left + 1e-30), -100.0);
}

// The tone enters over a faint floor: out of digital silence, the frames that hold its start
// behind their centre carry their phases on instead (V3StartAlignment).
TEST (CPhaseVocoderV3mobile, ASuddenChangeRestartsPhasesAndASteadyToneDoesNot)
{
    MobileVocoderRun run (1, { 512, 1024 });
    auto tone = v3test::sine (44100, 440.0, v3test::vocoderRate, 0.3f);
    // 22528 samples are 44 analysis hops of 512, so the first 40 frames advance to sample 20480,
    // four hops before the tone.
    const auto floor = v3test::whiteNoise (22528, 3, 1.0e-3f);
    std::copy (floor.begin(), floor.end(), tone.begin());
    auto isOnset = [&] { return run.vocoder.getState (static_cast<int> (std::lround (440.0 * mobileWindowLength / v3test::vocoderRate))) == HrbTransientState_t::onset; };
    run.run ({ tone }, nullptr, 40); // silence until frame 44
    EXPECT_FALSE (isOnset());
    run.run ({ std::vector<float> (tone.begin() + 40 * 512, tone.end()) }, nullptr, 6); // the tone enters the frame
    bool sawOnset = isOnset();
    // The state is read only between runs, so stepping one frame at a time catches an onset that a
    // longer run could pass over.
    for (int frame = 1; frame < 8 && ! sawOnset; ++frame)
    {
        run.run ({ std::vector<float> (tone.begin() + (46 + frame) * 512, tone.end()) }, nullptr, 1);
        sawOnset = isOnset();
    }
    EXPECT_TRUE (sawOnset);
    run.run ({ std::vector<float> (tone.begin() + 60 * 512, tone.end()) }, nullptr, 20);
    EXPECT_FALSE (isOnset());
}

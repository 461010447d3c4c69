#include "dsp/stretch/vocoder/IncoherentSumLevel.h"

#include "dsp/stretch/vocoder/PhaseVocoderV3Windows.h"
#include "dsp/stretch/vocoder/RunningOlaNormaliser.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace incoherentlevel
{
constexpr int frameLength = 2048;

/** The overlap-add of the V3 vocoder around the level: frames of noise windowed by the analysis
    window, summed under the synthesis window, normalised by the window products' sum, then
    scaled by the level's gain. Frames `inPhase` read one noise signal where the output puts them
    (a sum that adds up in phase); otherwise each frame holds noise of its own (a stretched noise). */
class NoiseOverlapAdd
{
public:
    NoiseOverlapAdd (float ratio, int hop, bool frameInPhase) : synthesisHop (hop), inPhase (frameInPhase)
    {
        windows.init (frameLength);
        windows.update (ratio, 0.0f);
        normaliser.init (frameLength);
        normaliser.restart (hop);
        level.init (frameLength);
        level.restart (windows.analysis(), windows.synthesis(), hop);
        signal.resize (static_cast<size_t> (frameLength + 400 * hop));
        for (auto& x : signal)
            x = noise (random);
    }

    /** The signal `factor` times as loud before `sample`: a sound that steps up there. */
    void quietenBefore (int sample, float factor)
    {
        for (int i = 0; i < sample; ++i)
            signal[static_cast<size_t> (i)] *= factor;
    }

    /** One frame in; its hop of output, appended to `output`. */
    void frame (bool alone = false, bool holds = false)
    {
        const int half = frameLength / 2;
        for (int t = 0; t < frameLength; ++t)
        {
            const float x = inPhase ? signal[static_cast<size_t> (frames * synthesisHop + t)] : noise (random);
            zeroPhase[static_cast<size_t> ((t + frameLength - half) % frameLength)] = x * windows.analysis()[t];
        }
        level.addInput (zeroPhase.data(), frameLength);
        V3VocoderFrames::overlapAddFrame (sum.data(), zeroPhase.data(), windows.synthesis(), frameLength, frameLength);
        level.addFrame (zeroPhase.data(), frameLength, synthesisHop, alone, holds);
        normaliser.advance (windows.product(), synthesisHop);
        for (int i = 0; i < synthesisHop; ++i)
            sum[static_cast<size_t> (i)] *= normaliser.gains()[i];
        unscaledPower += power (sum.data());
        level.addHop (sum.data(), synthesisHop);
        level.apply (sum.data(), synthesisHop);
        scaledPower += power (sum.data());
        std::vector<float> hop (static_cast<size_t> (synthesisHop));
        V3VocoderFrames::emitHop (sum.data(), hop.data(), frameLength, synthesisHop);
        ++frames;
    }

    /** Runs `count` frames and returns the output's level over them against the input's, in dB,
        with (scaled) or without the level's gain. */
    double levelOver (int count, bool scaled)
    {
        scaledPower = unscaledPower = 0.0;
        for (int k = 0; k < count; ++k)
            frame();
        return 10.0 * std::log10 ((scaled ? scaledPower : unscaledPower) / (count * synthesisHop) / inputPower);
    }

    IncoherentSumLevel level;

private:
    double power (const float* hop) const
    {
        double energy = 0.0;
        for (int i = 0; i < synthesisHop; ++i)
            energy += static_cast<double> (hop[i]) * hop[i];
        return energy;
    }

    static constexpr double inputPower = 1.0 / 3.0; // uniform noise in [-1, 1]
    PhaseVocoderV3Windows windows;
    RunningOlaNormaliser normaliser;
    std::mt19937 random { 5 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    std::vector<float> signal;
    std::vector<float> zeroPhase = std::vector<float> (frameLength);
    std::vector<float> sum = std::vector<float> (2 * frameLength);
    int synthesisHop;
    bool inPhase;
    int frames = 0;
    double scaledPower = 0.0, unscaledPower = 0.0;
};

struct Overlap
{
    float ratio;
    int hop;
};

class IncoherentSumLevelTest : public ::testing::TestWithParam<Overlap>
{
};

// Frames of noise of their own add in power: normalised for frames in phase, their sum falls
// short of the input's level by more the more they overlap; the gain brings it back.
TEST_P (IncoherentSumLevelTest, FramesOfTheirOwnComeOutAtTheInputsLevel)
{
    NoiseOverlapAdd ola (GetParam().ratio, GetParam().hop, false);
    ola.levelOver (3 * frameLength / GetParam().hop, true); // one frame stands alone at first
    NoiseOverlapAdd unscaled (GetParam().ratio, GetParam().hop, false);
    unscaled.levelOver (3 * frameLength / GetParam().hop, false);
    EXPECT_LT (unscaled.levelOver (200, false), -1.0);
    EXPECT_NEAR (ola.levelOver (200, true), 0.0, 0.5);
}

// Frames that read one signal add up in phase and are already at its level: the gain stays 1.
TEST_P (IncoherentSumLevelTest, FramesInPhaseKeepTheirLevel)
{
    NoiseOverlapAdd ola (GetParam().ratio, GetParam().hop, true);
    ola.levelOver (3 * frameLength / GetParam().hop, true);
    EXPECT_NEAR (ola.levelOver (200, true), 0.0, 0.05);
    EXPECT_NEAR (ola.level.gain(), 1.0f, 0.01f);
}

// Where the sound steps up 30 dB the frames over the step hold its loud part at one end: each owes
// that power where it puts it out, so frames in phase still owe what they have and the gain stays
// 1 ahead of the step as after it.
TEST_P (IncoherentSumLevelTest, FramesInPhaseKeepTheirLevelWhereTheSoundSteps)
{
    const int hop = GetParam().hop;
    NoiseOverlapAdd ola (GetParam().ratio, hop, true);
    const int step = 3 * frameLength + hop / 3;
    ola.quietenBefore (step, 0.03f);
    float largest = 1.0f;
    for (int k = 0; k * hop < step + 2 * frameLength; ++k)
    {
        ola.frame();
        largest = std::max (largest, ola.level.gain());
    }
    EXPECT_LT (largest, 1.02f);
}

// A frame that stands alone carries its own level, and the frames before it still fall short by
// the gain their sound had wherever they make the sum: ahead of the lone frame the output keeps
// the sound's level, the gain reaches 1 once those frames have left the sum, and the measure starts
// anew after the lone frame's last sample. Frames that hold keep the gain they found.
TEST_P (IncoherentSumLevelTest, AFrameAloneKeepsTheSoundBeforeItAndACutHolds)
{
    const int hop = GetParam().hop;
    NoiseOverlapAdd ola (GetParam().ratio, hop, false);
    const double settledLevel = ola.levelOver (200, true);
    const float settled = ola.level.gain();
    EXPECT_GT (settled, 1.1f);
    ola.frame (false, true);
    ola.frame (false, true);
    EXPECT_FLOAT_EQ (ola.level.gain(), settled);
    ola.frame (true);
    const int span = frameLength / hop;
    const double aheadLevel = ola.levelOver (span / 2, true);
    // Within 1 dB: the lone frame here is noise like the rest, itself a little short of its level.
    EXPECT_NEAR (aheadLevel, settledLevel, 1.0) << "the half frame after the lone frame came in";
    for (int k = span / 2 + 1; k < span; ++k)
        ola.frame();
    EXPECT_FLOAT_EQ (ola.level.gain(), 1.0f) << "the last hop of the lone frame";
    ola.levelOver (span, true);
    EXPECT_GT (ola.level.gain(), 1.1f);
}

// Compressed (asymmetric synthesis window), stretched with the long and the short hops.
INSTANTIATE_TEST_SUITE_P (Overlaps, IncoherentSumLevelTest,
                          ::testing::Values (Overlap { 0.5f, frameLength / 16 }, Overlap { 1.33f, frameLength * 133 / 800 },
                                             Overlap { 2.0f, frameLength / 4 }, Overlap { 3.0f, frameLength * 3 / 16 }));
} // namespace incoherentlevel

#include "dsp/stretch/vocoder/IncoherentSumLevel.h"

#include "dsp/kernels/MathConstants.h"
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

/** The overlap-add of the V3 vocoder around the level: frames windowed by the analysis window,
    summed under the synthesis window, normalised by the window products' sum, then scaled by the
    level's gains. A frame holds the signal where the output puts it (a sum that adds up in phase)
    times `inPhase`, plus noise of its own (a stretched noise) times `own`; the own noise is
    differenced when `ownHigh` (most of its power above the crossover). */
class NoiseOverlapAdd
{
public:
    NoiseOverlapAdd (float ratio, int hop, bool frameInPhase) : synthesisHop (hop), inPhase (frameInPhase ? 1.0f : 0.0f), own (frameInPhase ? 0.0f : 1.0f)
    {
        windows.init (frameLength);
        windows.update (ratio, 0.0f);
        normaliser.init (frameLength);
        normaliser.restart (hop);
        level.init (frameLength, 1);
        level.restart (windows.analysis(), windows.synthesis(), hop);
        signal.resize (static_cast<size_t> (frameLength + 2000 * hop));
        for (auto& x : signal)
            x = noise (random);
    }

    /** From the next frame on: the shared signal times inPhase, the frames' own noise times own. */
    void setSound (float inPhaseScale, float ownScale, bool ownHighBand = false)
    {
        inPhase = inPhaseScale;
        own = ownScale;
        ownHigh = ownHighBand;
    }

    /** The shared signal, all of it, becomes a sine of `cycles` per sample. */
    void makeSignalSine (float cycles)
    {
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = std::sqrt (2.0f) * std::sin (twoPi<float> * cycles * static_cast<float> (i));
    }

    /** The signal `factor` times as loud before `sample`: a sound that steps up there. */
    void quietenBefore (int sample, float factor)
    {
        for (int i = 0; i < sample; ++i)
            signal[static_cast<size_t> (i)] *= factor;
    }

    /** One frame in, its hop of output out. */
    void frame (bool alone = false, bool holds = false)
    {
        const int half = frameLength / 2;
        float last = noise (random);
        for (int t = 0; t < frameLength; ++t)
        {
            float x = inPhase * signal[static_cast<size_t> (frames * synthesisHop + t)];
            if (own != 0.0f)
            {
                const float n = noise (random);
                x += own * (ownHigh ? std::sqrt (0.5f) * (n - last) : n);
                last = n;
            }
            zeroPhase[static_cast<size_t> ((t + frameLength - half) % frameLength)] = x * windows.analysis()[t];
        }
        level.addInput (0, zeroPhase.data(), frameLength);
        V3VocoderFrames::overlapAddFrame (sum.data(), zeroPhase.data(), windows.synthesis(), frameLength, frameLength);
        level.startFrame (synthesisHop, alone, holds);
        level.addFrame (0, zeroPhase.data(), frameLength);
        normaliser.advance (windows.product(), synthesisHop);
        for (int i = 0; i < synthesisHop; ++i)
            sum[static_cast<size_t> (i)] *= normaliser.gains()[i];
        unscaledPower += power (sum.data());
        level.addHop (0, sum.data(), synthesisHop);
        level.apply (0, sum.data(), synthesisHop);
        scaledPower += power (sum.data());
        std::vector<float> hop (static_cast<size_t> (synthesisHop));
        V3VocoderFrames::emitHop (sum.data(), hop.data(), frameLength, synthesisHop);
        ++frames;
    }

    /** Runs `count` frames and returns the output's level over them against a noise of the
        input's at full scale, in dB, with (scaled) or without the level's gains. */
    double levelOver (int count, bool scaled)
    {
        scaledPower = unscaledPower = 0.0;
        for (int k = 0; k < count; ++k)
            frame();
        return 10.0 * std::log10 ((scaled ? scaledPower : unscaledPower) / (count * synthesisHop) / inputPower);
    }

    float largestGain() const { return std::max (level.gain (0, 0), level.gain (0, 1)); }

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
    float inPhase, own;
    bool ownHigh = false;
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
// short of the input's level by more the more they overlap; the gains bring it back.
TEST_P (IncoherentSumLevelTest, FramesOfTheirOwnComeOutAtTheInputsLevel)
{
    NoiseOverlapAdd ola (GetParam().ratio, GetParam().hop, false);
    ola.levelOver (3 * frameLength / GetParam().hop, true); // one frame stands alone at first
    NoiseOverlapAdd unscaled (GetParam().ratio, GetParam().hop, false);
    unscaled.levelOver (3 * frameLength / GetParam().hop, false);
    EXPECT_LT (unscaled.levelOver (200, false), -1.0);
    EXPECT_NEAR (ola.levelOver (200, true), 0.0, 0.5);
}

// Frames that read one signal add up in phase and are already at its level: both gains stay 1.
TEST_P (IncoherentSumLevelTest, FramesInPhaseKeepTheirLevel)
{
    NoiseOverlapAdd ola (GetParam().ratio, GetParam().hop, true);
    ola.levelOver (3 * frameLength / GetParam().hop, true);
    EXPECT_NEAR (ola.levelOver (200, true), 0.0, 0.05);
    EXPECT_NEAR (ola.largestGain(), 1.0f, 0.01f);
}

// A tone in phase under a noise of the frames' own above the crossover (a bass note under a
// hi-hat's ring): each band keeps its own level, the tone's gain 1 and the noise's its shortfall.
TEST_P (IncoherentSumLevelTest, EachBandGetsTheGainOfItsOwnSound)
{
    NoiseOverlapAdd ola (GetParam().ratio, GetParam().hop, true);
    ola.makeSignalSine (100.0f / 44100.0f);
    ola.setSound (1.0f, 0.5f, true);
    ola.levelOver (3 * frameLength / GetParam().hop + 200, true);
    NoiseOverlapAdd noiseAlone (GetParam().ratio, GetParam().hop, false);
    noiseAlone.setSound (0.0f, 0.5f, true);
    noiseAlone.levelOver (3 * frameLength / GetParam().hop + 200, true);
    EXPECT_NEAR (ola.level.gain (0, 0), 1.0f, 0.02f);
    EXPECT_GT (ola.level.gain (0, 1), 1.1f);
    EXPECT_NEAR (ola.level.gain (0, 1), noiseAlone.level.gain (0, 1), 0.1f);
}

// Where the sound steps up 30 dB the frames over the step hold its loud part at one end: each owes
// that power where it puts it out, so frames in phase still owe what they have and the gains stay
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
        largest = std::max (largest, ola.largestGain());
    }
    EXPECT_LT (largest, 1.02f);
}

// A frame that stands alone carries its own level, the frames around it fall short by the gain
// their sound has: while the lone frame is in the sum the output keeps the sound's level with a
// gain between 1 and the sound's, and once it has left the sum the sound's gain is back at once.
// Frames that hold keep the gain as it was.
TEST_P (IncoherentSumLevelTest, AFrameAloneKeepsTheSoundsLevelAndItsGain)
{
    const int hop = GetParam().hop;
    NoiseOverlapAdd ola (GetParam().ratio, hop, false);
    const double settledLevel = ola.levelOver (200, true);
    const float settled = ola.level.gain (0, 1);
    EXPECT_GT (settled, 1.1f);
    ola.frame (false, true);
    ola.frame (false, true);
    EXPECT_FLOAT_EQ (ola.level.gain (0, 1), settled);
    ola.frame (true);
    EXPECT_GT (ola.level.gain (0, 1), 1.0f);
    EXPECT_LE (ola.level.gain (0, 1), settled);
    const int span = frameLength / hop;
    // Within 1 dB: the lone frame here is noise like the rest, itself a little short of its level.
    EXPECT_NEAR (ola.levelOver (span, true), settledLevel, 1.0) << "while the lone frame is in the sum";
    ola.frame();
    EXPECT_NEAR (ola.level.gain (0, 1), settled, 0.05f) << "after the lone frame";
}

// A hit (one frame that stands alone) falls 60 dB to a floor of noise whose frames add in power:
// the floor says nothing of how the next hit's frames add, and the gains stay 1 over it; a noise
// at the hit's level is measured.
TEST_P (IncoherentSumLevelTest, TheFloorAfterAHitIsNotMeasured)
{
    const int hop = GetParam().hop;
    NoiseOverlapAdd ola (GetParam().ratio, hop, false);
    ola.frame (true);
    ola.setSound (0.0f, 0.001f);
    float largest = 1.0f;
    for (int k = 0; k < 4 * frameLength / hop; ++k)
    {
        ola.frame();
        largest = std::max (largest, ola.largestGain());
    }
    EXPECT_LT (largest, 1.02f);
    ola.setSound (0.0f, 1.0f);
    ola.levelOver (3 * frameLength / hop, true);
    EXPECT_GT (ola.level.gain (0, 1), 1.1f);
}

// Compressed (asymmetric synthesis window), stretched with the long and the short hops.
INSTANTIATE_TEST_SUITE_P (Overlaps, IncoherentSumLevelTest,
                          ::testing::Values (Overlap { 0.5f, frameLength / 16 }, Overlap { 1.33f, frameLength * 133 / 800 },
                                             Overlap { 2.0f, frameLength / 4 }, Overlap { 3.0f, frameLength * 3 / 16 }));
} // namespace incoherentlevel

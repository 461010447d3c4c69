#include "tests/player/master/RealtimeMasterFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double masterTempo = 120.0;

// How far, in input samples, the heard sample may stand from the one a steady play reaches: the
// stretcher's output wanders by a few samples around its input; a repeat or a skip of what it
// holds ahead is thousands.
constexpr double tolerance = 32.0;

/** A stretch of playing at one output tempo, optionally begun by a key of another loop. */
struct Phase
{
    double outputTempo;
    bool key;
};

struct SwitchCase
{
    const char* name;
    std::vector<Phase> phases;
};

/** A loop that plays a rising ramp (sample i has the value i / rampLength), so the output tells
    which input sample is heard. Loops rendered at 120 and played at the phases' output tempos;
    each phase plays a fixed number of blocks. */
class MasterStretchSwitch : public vendril::test::RealtimeMasterFixture,
                            public ::testing::WithParamInterface<SwitchCase>
{
protected:
    static constexpr int rampLength = 3 * 44100;
    static constexpr int blocksPerPhase = 16;

    MasterStretchSwitch()
    {
        path ("master.masterBpm").getValue()->setFromDouble (masterTempo);
        path ("master.outputBpm").getValue()->setFromDouble (masterTempo);

        juce::AudioBuffer<float> ramp (2, rampLength);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < rampLength; ++i)
                ramp.setSample (channel, i, static_cast<float> (i) / rampLength);

        playSample (*engine, 2, "ramp", std::move (ramp));
        playConstantSample (5, 0.0f);
    }

    /** The input sample heard at the end of the last block, with the loop's gain measured while
        the stretcher is bypassed. */
    double heardAtEnd() const { return out.getSample (0, blockSize - 1) * rampLength / gain; }

    void measureGain()
    {
        renderBlock();
        const int lastRendered = loopParameter (2, "nextReadPosition").getValue()->getAsInt() - 1;
        gain = out.getSample (0, blockSize - 1) * rampLength / lastRendered;
    }

    double gain = 1.0;
};

TEST_P (MasterStretchSwitch, TheOutputGoesOnFromWhereItWasHeardAtEveryTempoSwitchAndKey)
{
    measureGain();
    ASSERT_GT (gain, 0.1);

    for (const auto& phase : GetParam().phases)
    {
        const double before = heardAtEnd();
        path ("master.outputBpm").getValue()->setFromDouble (phase.outputTempo);
        if (phase.key)
            engine->trigger (5, true, 1.0f);

        for (int block = 0; block < blocksPerPhase; ++block)
            renderBlock();

        // Input samples advance by the output samples scaled by output / master tempo.
        const double expected = before + blocksPerPhase * blockSize * phase.outputTempo / masterTempo;
        EXPECT_NEAR (heardAtEnd(), expected, tolerance) << "phase at " << phase.outputTempo << (phase.key ? " with a key" : "");
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, MasterStretchSwitch,
                          ::testing::Values (SwitchCase { "intoStretching", { { 100.0, false } } },
                                             SwitchCase { "backToTheMasterTempo", { { 100.0, false }, { 120.0, false } } },
                                             SwitchCase { "keyAfterReturning", { { 100.0, false }, { 120.0, false }, { 120.0, true } } },
                                             SwitchCase { "stretchingAgain", { { 100.0, false }, { 120.0, false }, { 100.0, false } } },
                                             SwitchCase { "keyWhileStretching", { { 100.0, false }, { 100.0, true } } },
                                             SwitchCase { "slowerThenBack", { { 90.0, false }, { 120.0, true } } }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace

#include "framework/audio/AbstractAudioEvent.h"
#include "tests/player/master/RealtimeMasterFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double masterTempo = 120.0;

// How far, in input samples, the heard sample may stand from the one a steady play reaches: once
// settled, the stretcher's output wanders by a few samples around its input; in its first blocks
// after starting empty it runs ahead by up to about a thousand, and its level overshoots by up to
// 7 %, which on the ramp reads as a lead of that share of the heard sample. A repeat or a skip of
// what it holds ahead is over three thousand.
constexpr double tolerance = 32.0, startWander = 1536.0, startLevelOvershoot = 0.08;

/** How a phase's output tempo arrives: before its first block, before it with a key of another
    loop, or during its first block (as another thread may write it while a block renders). */
enum class Arrival
{
    beforeBlock,
    withKey,
    duringBlock
};

/** A stretch of playing at one output tempo, for a number of 512-sample blocks. */
struct Phase
{
    double outputTempo;
    Arrival arrival = Arrival::beforeBlock;
    int blocks = 16;
};

/** An event of the master chain that writes the output tempo when it fires. */
class TempoWrite final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    TempoWrite (hrbControllableAPI::Parameter& tempo, double bpm) : AbstractAudioEvent (1), outputBpm (tempo), value (bpm) {}
    void perform() override { outputBpm.getValue()->setFromDouble (value); }

private:
    hrbControllableAPI::Parameter& outputBpm;
    double value;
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
        const double previousTempo = path ("master.outputBpm").getValue()->getAsDouble();
        auto& chain = engine->getMasterChain();
        const juce::ReferenceCountedObjectPtr<TempoWrite> write (new TempoWrite (path ("master.outputBpm"), phase.outputTempo));
        constexpr int writtenAt = 100; // samples into the block

        if (phase.arrival == Arrival::duringBlock)
        {
            chain.addEvent (*write);
            write->setTime (chain.getTimeline().getCurrentTime() + writtenAt * chain.getTimeline().getTimePerSample());
        }
        else
            write->perform();

        if (phase.arrival == Arrival::withKey)
            engine->trigger (5, true, 1.0f);

        // Input samples advance by the output samples scaled by output / master tempo.
        const int atPreviousTempo = phase.arrival == Arrival::duringBlock ? writtenAt : 0;
        const auto steadyAfter = [&] (int played) { return before + (atPreviousTempo * previousTempo + (played - atPreviousTempo) * phase.outputTempo) / masterTempo; };

        for (int block = 1; block <= phase.blocks; ++block)
        {
            renderBlock();
            const double expected = steadyAfter (block * blockSize);
            EXPECT_NEAR (heardAtEnd(), expected, startWander + startLevelOvershoot * expected) << "block " << block;
        }

        chain.getEventQueue()->removeEvent (*write);

        // From one stretch to another the stretcher still plays what it made at the old one, so
        // the heard sample settles away from a steady play's; a key afterwards must go on from it.
        const bool restretched = previousTempo != masterTempo && phase.outputTempo != masterTempo && phase.outputTempo != previousTempo;
        if (! restretched)
        {
            EXPECT_NEAR (heardAtEnd(), steadyAfter (phase.blocks * blockSize), tolerance) << "phase at " << phase.outputTempo << ", arrival " << static_cast<int> (phase.arrival);
        }
    }
}

constexpr auto before = Arrival::beforeBlock;
constexpr auto withKey = Arrival::withKey;
constexpr auto duringBlock = Arrival::duringBlock;

INSTANTIATE_TEST_SUITE_P (Cases, MasterStretchSwitch,
                          ::testing::Values (SwitchCase { "intoStretching", { { 100.0 } } },
                                             SwitchCase { "backToTheMasterTempo", { { 100.0 }, { 120.0 } } },
                                             SwitchCase { "keyAfterReturning", { { 100.0 }, { 120.0 }, { 120.0, withKey } } },
                                             SwitchCase { "stretchingAgain", { { 100.0 }, { 120.0 }, { 100.0 } } },
                                             SwitchCase { "keyWhileStretching", { { 100.0 }, { 100.0, withKey } } },
                                             SwitchCase { "slowerThenBackWithAKey", { { 90.0 }, { 120.0, withKey } } },
                                             SwitchCase { "fasterThenAKey", { { 90.0, before, 8 }, { 150.0, before, 8 }, { 150.0, withKey, 8 } } },
                                             SwitchCase { "backDuringABlock", { { 100.0 }, { 120.0, duringBlock } } },
                                             SwitchCase { "intoStretchingDuringABlock", { { 100.0, duringBlock } } }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace

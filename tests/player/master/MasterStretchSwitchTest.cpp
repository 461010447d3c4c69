#include "framework/audio/AbstractAudioEvent.h"
#include "tests/player/master/RealtimeMasterFixture.h"

#include <gtest/gtest.h>

#include <tuple>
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

// A phase's end is read over its last blocks. A V3 engine that starts on a high constant level (the
// ramp where a key restarts the stretcher stands at about 7 % of full scale) modulates its output
// level by up to about 1 % with a period of four blocks at stretch 4/3, so one sample of the ramp
// reads up to about 125 samples away from the heard position; over a whole period it averages out.
constexpr int readBlocks = 4;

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

/** An engine mode of the master stretcher ("kelvaneProcMode") and the name it gives the cases. */
struct MasterMode
{
    const char* name;
    const char* mode;
};

/** A loop that plays a rising ramp (sample i has the value i / rampLength), so the output tells
    which input sample is heard. Loops rendered at 120 and played at the phases' output tempos;
    each phase plays a fixed number of blocks, through the master stretcher's engine mode of the
    case. */
class MasterStretchSwitch : public vendril::test::RealtimeMasterFixture,
                            public ::testing::WithParamInterface<std::tuple<MasterMode, SwitchCase>>
{
protected:
    static constexpr int rampLength = 3 * 44100;

    MasterStretchSwitch()
    {
        engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString (std::get<0> (GetParam()).mode);
        path ("master.masterBpm").getValue()->setFromDouble (masterTempo);
        path ("master.outputBpm").getValue()->setFromDouble (masterTempo);

        juce::AudioBuffer<float> ramp (2, rampLength);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < rampLength; ++i)
                ramp.setSample (channel, i, static_cast<float> (i) / rampLength);

        playSample (*engine, 2, "ramp", std::move (ramp));
        playConstantSample (5, 0.0f);
    }

    /** The input sample heard at this sample of the last block, with the loop's gain measured
        while the stretcher is bypassed. */
    double heardAt (int sample) const { return out.getSample (0, sample) * rampLength / gain; }
    double heardAtEnd() const { return heardAt (blockSize - 1); }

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

    double heard = heardAtEnd(); // the input sample heard at the end of the phase before
    for (const auto& phase : std::get<1> (GetParam()).phases)
    {
        const double before = heard;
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

        double lead = 0.0; // summed over the samples of the phase's last readBlocks blocks
        for (int block = 1; block <= phase.blocks; ++block)
        {
            renderBlock();
            const double expected = steadyAfter (block * blockSize);
            EXPECT_NEAR (heardAtEnd(), expected, startWander + startLevelOvershoot * expected) << "block " << block;

            if (block > phase.blocks - readBlocks)
                for (int i = 0; i < blockSize; ++i)
                    lead += heardAt (i) - steadyAfter ((block - 1) * blockSize + i + 1);
        }

        chain.getEventQueue()->removeEvent (*write);

        // From one stretch to another the stretcher still plays what it made at the old one, so
        // the heard sample settles away from a steady play's, at no steady rate to read it over
        // blocks by; the stretcher has not restarted there, and its last sample reads cleanly. A
        // key afterwards must go on from it.
        const bool restretched = previousTempo != masterTempo && phase.outputTempo != masterTempo && phase.outputTempo != previousTempo;
        if (restretched)
        {
            heard = heardAtEnd();
        }
        else
        {
            const double meanLead = lead / (readBlocks * blockSize);
            EXPECT_NEAR (meanLead, 0.0, tolerance) << "phase at " << phase.outputTempo << ", arrival " << static_cast<int> (phase.arrival);
            heard = steadyAfter (phase.blocks * blockSize) + meanLead;
        }
    }
}

constexpr auto before = Arrival::beforeBlock;
constexpr auto withKey = Arrival::withKey;
constexpr auto duringBlock = Arrival::duringBlock;

INSTANTIATE_TEST_SUITE_P (Cases, MasterStretchSwitch,
                          ::testing::Combine (::testing::Values (MasterMode { "ProV3", "Pro V3" }, MasterMode { "EfficientV3", "Efficient V3" }),
                                              ::testing::Values (SwitchCase { "intoStretching", { { 100.0 } } },
                                                                 SwitchCase { "backToTheMasterTempo", { { 100.0 }, { 120.0 } } },
                                                                 SwitchCase { "keyAfterReturning", { { 100.0 }, { 120.0 }, { 120.0, withKey } } },
                                                                 SwitchCase { "stretchingAgain", { { 100.0 }, { 120.0 }, { 100.0 } } },
                                                                 SwitchCase { "keyWhileStretching", { { 100.0 }, { 100.0, withKey } } },
                                                                 SwitchCase { "slowerThenBackWithAKey", { { 90.0 }, { 120.0, withKey } } },
                                                                 SwitchCase { "fasterThenAKey", { { 90.0 }, { 150.0, before, 8 }, { 150.0, withKey, 8 } } },
                                                                 SwitchCase { "slowerThenAKey", { { 150.0 }, { 90.0, before, 8 }, { 90.0, withKey, 8 } } },
                                                                 SwitchCase { "backDuringABlock", { { 100.0 }, { 120.0, duringBlock } } },
                                                                 SwitchCase { "intoStretchingDuringABlock", { { 100.0, duringBlock } } })),
                          [] (const auto& testCase) { return std::string (std::get<0> (testCase.param).name) + "_" + std::get<1> (testCase.param).name; });
} // namespace

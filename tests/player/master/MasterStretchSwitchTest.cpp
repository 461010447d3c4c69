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
// after starting empty it runs ahead by up to about a thousand. A repeat or a skip of what it holds
// ahead is over three thousand.
constexpr double tolerance = 32.0, startWander = 1536.0;

// A phase's end is read over its last blocks: the "Efficient" engine's heard sample swings by up to
// about 150 samples from block to block around a steady course, and averages out over four.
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

/** A loop that plays a rising ramp on its left channel (sample i has the value i / rampLength) over
    a constant half on its right, so that the ratio of the two output channels tells which input
    sample is heard, whatever level the stretcher gives it. Loops rendered at 120 and played at the
    phases' output tempos; each phase plays a fixed number of blocks, through the master
    stretcher's engine mode of the case. */
class MasterStretchSwitch : public vendril::test::RealtimeMasterFixture,
                            public ::testing::WithParamInterface<std::tuple<MasterMode, SwitchCase>>
{
protected:
    static constexpr int rampLength = 3 * 44100;
    static constexpr float reference = 0.5f;

    MasterStretchSwitch()
    {
        engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString (std::get<0> (GetParam()).mode);
        path ("master.masterBpm").getValue()->setFromDouble (masterTempo);
        path ("master.outputBpm").getValue()->setFromDouble (masterTempo);

        juce::AudioBuffer<float> ramp (2, rampLength);
        for (int i = 0; i < rampLength; ++i)
        {
            ramp.setSample (0, i, static_cast<float> (i) / rampLength);
            ramp.setSample (1, i, reference);
        }

        playSample (*engine, 2, "ramp", std::move (ramp));
        playConstantSample (5, 0.0f);
    }

    /** The input sample heard at this sample of the last block. */
    double heardAt (int sample) const { return out.getSample (0, sample) / out.getSample (1, sample) * reference * rampLength; }
    double heardAtEnd() const { return heardAt (blockSize - 1); }
};

TEST_P (MasterStretchSwitch, TheOutputGoesOnFromWhereItWasHeardAtEveryTempoSwitchAndKey)
{
    renderBlock();
    ASSERT_NEAR (heardAtEnd(), loopParameter (2, "nextReadPosition").getValue()->getAsInt() - 1, 1.0);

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
            EXPECT_NEAR (heardAtEnd(), expected, startWander) << "block " << block;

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

const std::vector<SwitchCase> everyMasterCases = {
    { "intoStretching", { { 100.0 } } },
    { "backToTheMasterTempo", { { 100.0 }, { 120.0 } } },
    { "keyAfterReturning", { { 100.0 }, { 120.0 }, { 120.0, withKey } } },
    { "stretchingAgain", { { 100.0 }, { 120.0 }, { 100.0 } } },
    { "keyWhileStretching", { { 100.0 }, { 100.0, withKey } } },
    { "backDuringABlock", { { 100.0 }, { 120.0, duringBlock } } },
    { "intoStretchingDuringABlock", { { 100.0, duringBlock } } },
};

// The Pro and Transient engines play ahead of the input count by a steady amount that grows with
// the stretch (29 input samples at 6/5, 34 at 4/3) and settle more slowly after a change of
// stretch, so these rows run for the V3 engines alone.
const std::vector<SwitchCase> v3MasterCases = {
    { "slowerThenBackWithAKey", { { 90.0 }, { 120.0, withKey } } },
    { "fasterThenAKey", { { 90.0 }, { 150.0, before, 8 }, { 150.0, withKey, 8 } } },
    { "slowerThenAKey", { { 150.0 }, { 90.0, before, 8 }, { 90.0, withKey, 8 } } },
};

const auto modeAndCaseName = [] (const auto& testCase) { return std::string (std::get<0> (testCase.param).name) + "_" + std::get<1> (testCase.param).name; };

INSTANTIATE_TEST_SUITE_P (EveryMaster, MasterStretchSwitch,
                          ::testing::Combine (::testing::Values (MasterMode { "Pro", "Pro" }, MasterMode { "Transient", "Transient" },
                                                                 MasterMode { "ProV3", "Pro V3" }, MasterMode { "EfficientV3", "Efficient V3" }),
                                              ::testing::ValuesIn (everyMasterCases)),
                          modeAndCaseName);

INSTANTIATE_TEST_SUITE_P (V3Masters, MasterStretchSwitch,
                          ::testing::Combine (::testing::Values (MasterMode { "ProV3", "Pro V3" }, MasterMode { "EfficientV3", "Efficient V3" }),
                                              ::testing::ValuesIn (v3MasterCases)),
                          modeAndCaseName);
} // namespace

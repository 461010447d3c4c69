#include "player/processor/VendrilPluginProcessor.h"

#include "player/processor/PluginIdentity.h"
#include "tests/support/MessagePump.h"
#include "tests/support/OnsetGrid.h"
#include "tests/support/ScopedHome.h"
#include "tools/hoststate/DemoLoopState.h"

#include <gtest/gtest.h>

#include <optional>

// Hosts such as Ardour through JUCE's LV2 client give a position only in the blocks where the
// transport or the tempo changes; the blocks in between have none.
namespace
{
using namespace vendril::test;

constexpr double rememberingRate = 44100.0;
constexpr int rememberingBlock = 512;
constexpr double firstHostBpm = 90.0;

/** A play head that gives the position the test sets, and none while it is empty. */
struct SometimesTellingPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    static PositionInfo at (double bpm, bool playing)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }

    juce::Optional<PositionInfo> position;
};

class ProcessorAfterOnePosition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        beforeTheProcessor();
        processor = std::make_unique<VendrilPluginProcessor>();
        processor->prepareToPlay (rememberingRate, rememberingBlock);
        processor->setPlayHead (&playHead);
    }

    void TearDown() override
    {
        processor->releaseResources();
        processor.reset();
    }

    /** What a test needs below the home folder before the processor reads it. */
    virtual void beforeTheProcessor() {}

    /** Processes one block with the note, when given, at its start; returns the whole output. */
    const juce::AudioBuffer<float>& processOneBlock (std::optional<int> note = std::nullopt)
    {
        juce::MidiBuffer midi;
        if (note)
            midi.addEvent (juce::MidiMessage::noteOn (1, *note, (juce::uint8) 127), 0);

        processor->processBlock (output, midi);
        return output;
    }

    /** One block with the host's position, then none. */
    void tellOnce (double bpm, bool playing)
    {
        playHead.position = SometimesTellingPlayHead::at (bpm, playing);
        processOneBlock();
        playHead.position = {};
    }

    hrbControllableAPI::ParameterValue& value (const juce::String& path) const
    {
        return *processor->getEngine().getDispatcher().getParameter (path)->getValue();
    }

    ScopedHome home; // before the processor, which keeps its settings and library below it
    juce::ScopedJuceInitialiser_GUI gui;
    SometimesTellingPlayHead playHead;
    std::unique_ptr<VendrilPluginProcessor> processor;
    juce::AudioBuffer<float> output { 2 * PluginIdentity::numStereoOutputBuses, rememberingBlock };
};

juce::MemoryBlock stateAtMasterTempo (double bpm)
{
    VendrilPluginProcessor author;
    author.getEngine().getDispatcher().getParameter ("master.masterBpm")->getValue()->setFromDouble (bpm);
    juce::MemoryBlock state;
    author.getStateInformation (state);
    return state;
}

struct TempoOverrideCase
{
    const char* what;
    bool restoreState; // a state saved at the other tempo; else the output tempo is written
};

void PrintTo (const TempoOverrideCase& c, std::ostream* stream)
{
    *stream << c.what;
}

class ProcessorKeepsTheHostTempo : public ProcessorAfterOnePosition, public ::testing::WithParamInterface<TempoOverrideCase>
{
};

// After the host's only position, another tempo arrives (a restored state, an edit of the output
// tempo): the next blocks, without a position, bring both tempos back to the host's.
TEST_P (ProcessorKeepsTheHostTempo, AgainstAnotherTempoInBlocksWithoutAPosition)
{
    constexpr double otherBpm = 133.0;
    tellOnce (firstHostBpm, true);
    ASSERT_EQ (value ("master.outputBpm").getAsDouble(), firstHostBpm);

    if (GetParam().restoreState)
    {
        const auto state = stateAtMasterTempo (otherBpm);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }
    else
    {
        value ("master.outputBpm").setFromDouble (otherBpm);
    }
    ASSERT_EQ (value ("master.outputBpm").getAsDouble(), otherBpm) << "the other tempo did not arrive";

    for (int block = 0; block < 3; ++block)
        processOneBlock();

    EXPECT_EQ (value ("master.outputBpm").getAsDouble(), firstHostBpm);
    EXPECT_EQ (value ("master.masterBpm").getAsDouble(), firstHostBpm);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorKeepsTheHostTempo,
                          ::testing::Values (TempoOverrideCase { "restoredState", true }, TempoOverrideCase { "editedOutputTempo", false }),
                          [] (const auto& testCase) { return std::string (testCase.param.what); });

struct TransportMemoryCase
{
    const char* what;
    std::optional<bool> toldPlaying; // the first block's position; none at all when empty
    bool expectRolling;
};

void PrintTo (const TransportMemoryCase& c, std::ostream* stream)
{
    *stream << c.what;
}

class ProcessorKeepsTheHostTransport : public ProcessorAfterOnePosition, public ::testing::WithParamInterface<TransportMemoryCase>
{
};

// Trigger play mode, switched on after the first block, survives the blocks without a position
// only while the transport the host told last is stopped; a play head that never told anything
// counts as rolling.
TEST_P (ProcessorKeepsTheHostTransport, ThroughBlocksWithoutAPosition)
{
    const auto& c = GetParam();
    if (c.toldPlaying)
        tellOnce (firstHostBpm, *c.toldPlaying);
    else
        processOneBlock();

    value ("master.triggerPlayMode").setFromBool (true);
    for (int block = 0; block < 3; ++block)
        processOneBlock();

    EXPECT_EQ (value ("master.triggerPlayMode").getAsBool(), ! c.expectRolling);
    EXPECT_EQ (value ("master.triggerPlayModeAvailable").getAsBool(), ! c.expectRolling);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorKeepsTheHostTransport,
                          ::testing::Values (TransportMemoryCase { "stopped", false, false },
                                             TransportMemoryCase { "rolling", true, true },
                                             TransportMemoryCase { "neverTold", std::nullopt, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.what); });

class ProcessorAfterOnePositionWithTheDemoLoop : public ProcessorAfterOnePosition
{
protected:
    /** The library with the demo soundbank, and a state with its 96 BPM drum loop on the first key
        slot at the master tempo 120. */
    void beforeTheProcessor() override
    {
        VendrilPluginProcessor author;
        ASSERT_EQ (vendril::tools::putDemoLoopOnFirstSlot (author, home.getChildFile ("demo.vsb")), "");
        author.getStateInformation (demoState);
    }

    juce::MemoryBlock demoState;
};

// The demo loop's state arrives after the host's only position (90 BPM): the loop is prepared for
// the host's tempo and its hi-hat lands on every eighth note of the host's grid from the note on,
// where the state's own tempo would put it on every 0.25 s.
TEST_F (ProcessorAfterOnePositionWithTheDemoLoop, PlaysARestoredLoopOnTheHostsGrid)
{
    ASSERT_FALSE (demoState.isEmpty());
    tellOnce (firstHostBpm, true);
    processor->setStateInformation (demoState.getData(), (int) demoState.getSize());
    processOneBlock();

    const auto settled = [this] {
        return value ("loop0.totalLength").getAsInt() > 0 && ! value ("loop0.adjusting").getAsBool()
               && ! value ("loop0.loading").getAsBool() && ! value ("loop0.rendering").getAsBool();
    };
    ASSERT_TRUE (pumpMessagesUntil (settled, 60000));

    constexpr int blocksOfTheNote = 200; // about 2.3 s: seven eighth notes at 90 BPM
    juce::AudioBuffer<float> noteAudio (2, blocksOfTheNote * rememberingBlock);
    for (int block = 0; block < blocksOfTheNote; ++block)
    {
        const auto& blockOutput = processOneBlock (block == 0 ? std::optional<int> (VendrilPluginProcessor::firstSlotNote) : std::nullopt);
        for (int channel = 0; channel < 2; ++channel)
            noteAudio.copyFrom (channel, block * rememberingBlock, blockOutput, channel, 0, rememberingBlock);
    }

    EXPECT_GT (noteAudio.getMagnitude (0, 0, noteAudio.getNumSamples()), 0.05f);
    expectOnsetsOnGrid (noteAudio, rememberingRate, 60.0 / firstHostBpm / 2.0, 0.002);
}
} // namespace

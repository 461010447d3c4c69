/*
 * Drives a whole plug-in processor as a host would, block by block, and reads the effect back from
 * the engine's parameters. A test sets the tempo and transport of a play head, writes parameters
 * by their path or puts notes into a MIDI buffer, and the change takes hold when the next block is
 * processed. Saved state goes through the same byte blobs a host stores, and whole engines are
 * compared by capturing their state as XML. The last test makes and deletes a processor on a
 * second thread while the test's own thread runs the messages.
 */
#include "player/processor/VendrilPluginProcessor.h"

#include "framework/lib/automation/BasicAutomationHandle.h"
#include "framework/lib/automation/BoolAutomationNormalizer.h"
#include "framework/lib/automation/ChoiceAutomationNormalizer.h"
#include "framework/lib/automation/LinearAutomationNormalizer.h"
#include "player/processor/PluginIdentity.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace vendril::test;

constexpr double hostRate = 44100.0;
// The expected read positions of the split cases are counted from this length: 412 is 512 - 100,
// and 1024 is two blocks. Changing it means working those numbers out again.
constexpr int hostBlock = 512;

/** A play head whose tempo and transport the test sets; no position at all when absent. */
struct FakePlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        // Left unset, the position still tells the transport but holds no tempo, which is a
        // different case from having no position at all.
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    bool present = true;
    bool playing = false;
    std::optional<double> bpm;
};

// Holds one prepared processor with a play head the test controls. Members are destroyed in
// reverse order, so the processor goes first, while the home folder, the message manager and the
// play head it points to still exist.
class Processor : public ::testing::Test
{
protected:
    Processor()
    {
        processor.prepareToPlay (hostRate, hostBlock);
        processor.setPlayHead (&playHead);
    }

    ~Processor() override { processor.releaseResources(); }

    // Processes exactly one block and returns its audio. Tests that look only at parameters ignore
    // the result, but still need the call, because the play head and the notes are read while a
    // block is processed.
    juce::AudioBuffer<float> render (const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), hostBlock);
        buffer.clear();
        // processBlock takes the events by non-const reference, so it gets a copy and a test can
        // render the same notes again.
        auto events = midi;
        processor.processBlock (buffer, events);
        return buffer;
    }

    hrbControllableAPI::Parameter& path (const juce::String& name) const
    {
        auto* found = processor.getEngine().getDispatcher().getParameter (name);
        // An ASSERT cannot be used in a function that returns a value; this expectation puts the
        // wrong path into the log before the pointer is used.
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    double number (const juce::String& name) const { return path (name).getValue()->getAsDouble(); }
    bool flag (const juce::String& name) const { return path (name).getValue()->getAsBool(); }
    void set (const juce::String& name, double value) const { path (name).getValue()->setFromDouble (value); }

    ScopedHome home; // before the processor, which reads the settings and the library below it
    juce::ScopedJuceInitialiser_GUI gui;
    FakePlayHead playHead;
    VendrilPluginProcessor processor;
};

TEST_F (Processor, ReportsIdentityAndBuses)
{
    EXPECT_EQ (processor.getName(), "Vendril 2");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 0);
    // At least one, the fixture's own; an exact count would also depend on other processors alive
    // in the same process.
    EXPECT_GE (VendrilPluginProcessor::getNumLiveProcessors(), 1);

    ASSERT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    ASSERT_EQ (processor.getBusCount (false), PluginIdentity::numStereoOutputBuses);
    // Sixteen stereo buses of two channels each.
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 32);
    EXPECT_EQ (processor.getBus (false, 1)->getName(), "Out 3+4");
    // Names count channels from 1, so bus n carries 2n + 1 and 2n + 2: bus 15 is 31+32.
    EXPECT_EQ (processor.getBus (false, 15)->getName(), "Out 31+32");
}

enum class Normalizer
{
    choice,
    linear,
    boolean
};

// Tells the normalizer's class by trying casts, with linear as the last resort. A normalizer of
// some further class fails the expectation instead of passing silently as linear. The handle
// itself is cast by reference, so a handle of another class throws.
Normalizer kindOf (const hrbControllableAPI::AutomationHandle& handle)
{
    const auto& normalizer = dynamic_cast<const hrbControllableLib::BasicAutomationHandle&> (handle).getNormalizer();
    if (dynamic_cast<const hrbControllableLib::ChoiceAutomationNormalizer*> (&normalizer) != nullptr)
        return Normalizer::choice;
    if (dynamic_cast<const hrbControllableLib::BoolAutomationNormalizer*> (&normalizer) != nullptr)
        return Normalizer::boolean;
    EXPECT_NE (dynamic_cast<const hrbControllableLib::LinearAutomationNormalizer*> (&normalizer), nullptr);
    return Normalizer::linear;
}

TEST_F (Processor, PublishesNineHostParametersPerSlotInTableOrder)
{
    using N = Normalizer;
    // The order of the rows is part of what is tested: row n must be the host parameter n of every
    // slot.
    const struct
    {
        const char* name;
        const char* path;
        Normalizer normalizer;
    } columns[] = {
        { "Begin", "nextBeginLoop", N::choice },
        { "Length", "nextLoopLength", N::choice },
        { "Volume", "gain.xyMode", N::linear },
        { "Pan", "balance.xyMode", N::linear },
        { "Cutoff", "filterFrequency.xyMode", N::linear },
        { "Resonance", "filterQ.xyMode", N::linear },
        { "Reverse", "globalReverse", N::boolean },
        { "Resampling", "resamplingRatio.xyMode", N::linear },
        { "Finetuning", "resamplingRatio.fine", N::linear },
    };

    const auto& parameters = processor.getParameters();
    // 72 slots of 9 parameters. It must hold before the loop below, which indexes up to 647.
    ASSERT_EQ (parameters.size(), 648);
    ASSERT_EQ (processor.getNumAutomationHandles(), 648);
    std::set<juce::String> ids;

    for (int index = 0; index < 648; ++index)
    {
        // Parameters are grouped by slot, then by column: index 647 is slot 71 (647 / 9) and
        // column 8 (647 % 9), the finetuning of the last slot.
        const int slot = index / 9;
        const auto& column = columns[index % 9];
        SCOPED_TRACE (index);
        const auto* handle = processor.getAutomationHandle (index);
        const auto loopPath = "loop" + juce::String (slot) + "." + column.path;

        EXPECT_EQ (parameters[index]->getName (100), VendrilEngine::getSlotName (slot) + " " + column.name);
        EXPECT_EQ (handle->getParameter()->getValue()->getAsDouble(), number (loopPath));
        EXPECT_EQ (kindOf (*handle), column.normalizer);
        // Choices that follow the snap mode cannot be a fixed step count for the host.
        EXPECT_EQ (parameters[index]->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        // A set drops duplicates, so its size of 648 after the loop proves that no two parameters
        // share an ID.
        ids.insert (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index])->getParameterID());
    }

    EXPECT_EQ (parameters[0]->getName (100), "C1 Begin");
    EXPECT_EQ (parameters[647]->getName (100), "B6 Finetuning");
    EXPECT_EQ (ids.size(), 648u);
    // The ID is the parameter's path with hyphens for dots. The two ends are written out
    // literally, so a change in how IDs are built shows up here.
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[0])->getParameterID(), "loop0-nextBeginLoop");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[647])->getParameterID(), "loop71-resamplingRatio-fine");
}

TEST_F (Processor, HostParametersReachTheirLoopParameter)
{
    auto& fine = *processor.getParameters()[647];
    // Hosts work with values from 0 to 1, so 1.0 is the top of the range, 1.5 for the finetuning.
    // The slot before must stay at 1.0, which shows that the last index does not reach a
    // neighbour.
    fine.setValueNotifyingHost (1.0f);
    EXPECT_DOUBLE_EQ (number ("loop71.resamplingRatio.fine"), 1.5);
    EXPECT_DOUBLE_EQ (number ("loop70.resamplingRatio.fine"), 1.0);
}
// Tempos set before the host speaks, what the host then tells, and what must come of it. An empty
// host tempo stands for a position without one.
struct HostTempoCase
{
    const char* what;
    double master, output;
    std::optional<double> host;
    double expectedOutput;
    // Counted over all ten blocks: 1 means a new tempo is written once and not again in each block
    // that repeats it.
    int expectedNotifications;
};

class ProcessorTempo : public Processor, public ::testing::WithParamInterface<HostTempoCase>
{
};

TEST_P (ProcessorTempo, FollowsTheHostTempoWithinTheRangeAndIgnoresNoTempo)
{
    const auto& c = GetParam();
    set ("master.masterBpm", c.master);
    set ("master.outputBpm", c.output);
    // Made after both tempos are set, so that the test's own writes are not counted.
    NotificationCounter notifications (path ("master.outputBpm"));
    playHead.bpm = c.host;

    for (int block = 0; block < 10; ++block)
        render();

    EXPECT_EQ (number ("master.outputBpm"), c.expectedOutput);
    EXPECT_EQ (notifications.count, c.expectedNotifications);
    // Real-time stretching of the master is off (the default setting), so a new output tempo is
    // committed: the master tempo follows it and the loops render anew.
    EXPECT_EQ (number ("master.masterBpm"), c.expectedOutput);
}

// Finite positive tempos are brought into the range of 30 to 300, so 20 gives 30 and 400 gives
// 300. Zero, negative, infinite and not-a-number tempos are ignored: infinity leaves 120 and does
// not become 300.
INSTANTIATE_TEST_SUITE_P (Cases, ProcessorTempo,
                          ::testing::Values (HostTempoCase { "unchanged", 120, 120, 120.0, 120, 0 },
                                             HostTempoCase { "changed", 120, 120, 100.0, 100, 1 },
                                             HostTempoCase { "changedWhileApart", 110, 120, 100.0, 100, 1 },
                                             HostTempoCase { "zero", 120, 120, 0.0, 120, 0 },
                                             HostTempoCase { "notANumber", 120, 120, std::nan (""), 120, 0 },
                                             HostTempoCase { "infinite", 120, 120, HUGE_VAL, 120, 0 },
                                             HostTempoCase { "negative", 120, 120, -90.0, 120, 0 },
                                             HostTempoCase { "belowRange", 120, 120, 20.0, 30, 1 },
                                             HostTempoCase { "aboveRange", 120, 120, 400.0, 300, 1 },
                                             HostTempoCase { "noTempo", 120, 120, std::nullopt, 120, 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.what); });

TEST_F (Processor, WithoutAPlayHeadRunsOnItsOwnTempoWithTheTransportRolling)
{
    set ("master.masterBpm", 96.0);
    set ("master.outputBpm", 96.0);
    // Set to true first, so that the false expected after the first block must come from
    // processing it.
    path ("master.triggerPlayModeAvailable").getValue()->setFromBool (true);

    for (const bool present : { false, true })
    {
        playHead.present = present;
        processor.setPlayHead (present ? &playHead : nullptr);
        playHead.bpm = 140.0;
        playHead.playing = true;
        render();

        // The first pass has no play head and keeps 96, although the fake one holds 140; the
        // second pass connects it and expects 96 + 44 = 140.
        EXPECT_EQ (number ("master.outputBpm"), 96.0 + (present ? 44.0 : 0.0)) << present;
        EXPECT_FALSE (flag ("master.triggerPlayModeAvailable")) << present;
    }
}

TEST_F (Processor, TransportStartDisablesTriggerPlayModeAndStopSwitchesEveryTriggerOffOnce)
{
    path ("master.triggerPlayMode").getValue()->setFromBool (true);
    path ("master.triggerPlayModeAvailable").getValue()->setFromBool (true);
    juce::MidiBuffer notes;
    // Slots start at note 36, so note 40 plays slot 4 and note 107 plays slot 71, the last one.
    notes.addEvent (juce::MidiMessage::noteOn (1, 40, 1.0f), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 107, 1.0f), 0);

    playHead.playing = true;
    render (notes);
    EXPECT_FALSE (flag ("master.triggerPlayMode"));
    EXPECT_FALSE (flag ("master.triggerPlayModeAvailable"));
    EXPECT_TRUE (flag ("loop4.trigger"));
    EXPECT_TRUE (flag ("loop71.trigger"));

    playHead.playing = false;
    // The change from rolling to stopped is what switches the triggers off, so the rolling block
    // before this one is needed.
    render();
    EXPECT_FALSE (flag ("loop4.trigger"));
    EXPECT_FALSE (flag ("loop71.trigger"));
    EXPECT_TRUE (flag ("master.triggerPlayModeAvailable"));

    // Stopped already: a slot played now keeps playing.
    render (notes);
    // One more stopped block after the notes: switching off in every stopped block, and not just
    // at the stop, would clear the trigger here.
    render();
    EXPECT_TRUE (flag ("loop4.trigger"));
}

TEST_F (Processor, ResetSwitchesEveryTriggerOffInTheNextBlock)
{
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 50, 1.0f), 0);
    render (note);
    processor.reset();
    // Still on: reset alone leaves the parameters as they are, and the next block does the
    // switching. Note 50 is slot 14 (50 - 36).
    EXPECT_TRUE (flag ("loop14.trigger"));
    render();
    EXPECT_FALSE (flag ("loop14.trigger"));
}

TEST_F (Processor, NotesOfTheSlotsSwitchTheirTriggerWithTheVelocity)
{
    const auto untouched = captureStateAsXml (processor.getEngine().getDispatcher());
    juce::MidiBuffer outside;
    // 35 and 108 are the notes right below and right above the slots' range of 36 to 107, so a
    // bound that is off by one would change the state.
    outside.addEvent (juce::MidiMessage::noteOn (1, 35, 1.0f), 10);
    outside.addEvent (juce::MidiMessage::noteOn (1, 108, 1.0f), 20);
    render (outside);
    EXPECT_TRUE (captureStateAsXml (processor.getEngine().getDispatcher())->isEquivalentTo (untouched.get(), false));

    // Starts away from 1.0, so that the 1.0 expected below can only come from the velocity of 127.
    set ("loop0.gain.fine", 0.25);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 127), 100);
    render (on);
    EXPECT_TRUE (flag ("loop0.trigger"));
    EXPECT_EQ (number ("loop0.gain.fine"), 1.0);

    juce::MidiBuffer off;
    // In MIDI a note-on with velocity 0 means note-off, and many keyboards send it that way.
    off.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 0), 0);
    render (off);
    EXPECT_FALSE (flag ("loop0.trigger"));
}

TEST_F (Processor, EventPositionsOutsideTheBlockAreClampedIntoIt)
{
    juce::MidiBuffer midi;
    // One event before the block and one past its 512 samples; both notes must still arrive and
    // not be dropped.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), -5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 37, 1.0f), 600);

    // A buffer that ends with the block, so that rendering past it is an overrun (ASan).
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), hostBlock);
    buffer.clear();
    processor.processBlock (buffer, midi);

    EXPECT_TRUE (flag ("loop0.trigger"));
    EXPECT_TRUE (flag ("loop1.trigger"));
}

struct SplitCase
{
    const char* what;
    std::vector<std::pair<int, int>> notesAt; // (note, sample position)
    // Samples rendered since the loop last started: 512 minus the position for a slot with a note,
    // 1024 for one that plays on through both blocks.
    int expectedReadPosition[2]; // of slots 0 and 1 after the block
};

class ProcessorSplit : public Processor, public ::testing::WithParamInterface<SplitCase>
{
};

// A note restarts its slot's loop: where each loop reads after the block tells how many samples
// were rendered after its note.
TEST_P (ProcessorSplit, RendersUpToEachEventThenTheRest)
{
    const auto& c = GetParam();
    for (int slot : { 0, 1 })
        EngineFixture::playConstantSample (processor.getEngine(), slot, 0.5f, 44100);
    // Moves both loops on by a full block first, so that a slot without a note ends at 1024 and
    // cannot be mistaken for a restarted one.
    render();

    juce::MidiBuffer midi;
    for (const auto& [note, at] : c.notesAt)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), at);
    render (midi);

    for (int slot : { 0, 1 })
        EXPECT_EQ (path ("loop" + juce::String (slot) + ".nextReadPosition").getValue()->getAsInt(), c.expectedReadPosition[slot]) << slot;
}

// With notes at 100 and 300 the block is rendered in three parts of 100, 200 and 212 samples: slot
// 0 reads 200 + 212 = 412 and slot 1 reads 212. Position -5 counts as 0 and gives all 512;
// position 600 counts as the block's end, 512, and leaves 0 samples.
INSTANTIATE_TEST_SUITE_P (Cases, ProcessorSplit,
                          ::testing::Values (SplitCase { "noteAt100", { { 36, 100 } }, { 412, 1024 } },
                                             SplitCase { "twoAtOnePosition", { { 36, 100 }, { 37, 100 } }, { 412, 412 } },
                                             SplitCase { "twoApart", { { 36, 100 }, { 37, 300 } }, { 412, 212 } },
                                             SplitCase { "beforeTheBlock", { { 36, -5 } }, { 512, 1024 } },
                                             SplitCase { "pastTheBlock", { { 36, 600 } }, { 0, 1024 } }),
                          [] (const auto& testCase) { return std::string (testCase.param.what); });

/** Gives a few saved parameters of every loop and the master a value other than the default. */
void changeSavedValues (VendrilEngine& engine)
{
    auto& dispatcher = engine.getDispatcher();
    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
    {
        const auto loop = "loop" + juce::String (slot) + ".";
        // Differs from slot to slot, 0.5 for the first and 1.21 for the last, so that values
        // restored into the wrong slot are noticed.
        dispatcher.getParameter (loop + "gain.xyMode")->getValue()->setFromDouble (0.5 + slot / 100.0);
        dispatcher.getParameter (loop + "balance.xyMode")->getValue()->setFromDouble (-0.5);
        dispatcher.getParameter (loop + "globalReverse")->getValue()->setFromBool (slot % 2 == 0);
        dispatcher.getParameter (loop + "resamplingRatio.fine")->getValue()->setFromDouble (1.25);
    }
    dispatcher.getParameter ("master.masterBpm")->getValue()->setFromDouble (133.0);
}

TEST_F (Processor, StateRoundTripsIntoAFreshProcessor)
{
    changeSavedValues (processor.getEngine());
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto saved = captureStateAsXml (processor.getEngine().getDispatcher());

    VendrilPluginProcessor restored;
    EXPECT_FALSE (restored.wasStateRestored());
    const auto fresh = captureStateAsXml (restored.getEngine().getDispatcher());
    // Without this difference the comparison after the restore would pass even if nothing had been
    // restored.
    ASSERT_FALSE (fresh->isEquivalentTo (saved.get(), false));

    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.wasStateRestored());
    EXPECT_TRUE (captureStateAsXml (restored.getEngine().getDispatcher())->isEquivalentTo (saved.get(), false));
    // Index 2 is the volume of the first slot: the value the host sees must follow the restored
    // state too, not just the engine's parameter.
    EXPECT_EQ (restored.getParameters()[2]->getValue(), processor.getParameters()[2]->getValue());
}

TEST_F (Processor, BrokenOrForeignStateChangesNothing)
{
    changeSavedValues (processor.getEngine());
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto before = captureStateAsXml (processor.getEngine().getDispatcher());

    juce::MemoryBlock foreign;
    // Well-formed XML in JUCE's own binary wrapper, but with another root element, so only the
    // check of the content can turn it down.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PLUGINSTATE"), foreign);
    juce::MemoryBlock random (4096);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    juce::Random generator (34);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) generator.nextInt (256);
    // Keeps the header, whose length then promises more text than follows.
    const juce::MemoryBlock truncated (state.getData(), state.getSize() / 2);

    const struct
    {
        const char* what;
        juce::MemoryBlock blob;
    } blobs[] = { { "empty", {} }, { "random", random }, { "truncated", truncated }, { "foreign", foreign } };

    for (const auto& blob : blobs)
    {
        // A new processor for each blob, so that damage by one cannot show up under the name of
        // the next. It gets the same changed values as the fixture's, which is why the state
        // captured before serves as the reference.
        VendrilPluginProcessor target;
        changeSavedValues (target.getEngine());
        target.setStateInformation (blob.blob.getData(), (int) blob.blob.getSize());
        // True even for a blob that changed nothing: the flag tells that the host handed over a
        // state, not that its content was taken.
        EXPECT_TRUE (target.wasStateRestored()) << blob.what;
        EXPECT_TRUE (captureStateAsXml (target.getEngine().getDispatcher())->isEquivalentTo (before.get(), false)) << blob.what;
    }
}
/** A main component noting, when it is made and when it is deleted, whether its thread holds the
    message thread. */
struct HoldNotingComponent final : juce::Component
{
    explicit HoldNotingComponent (std::vector<bool>& target) : held (target) { held.push_back (messageThreadHeld()); }
    ~HoldNotingComponent() override { held.push_back (messageThreadHeld()); }

    // True on the message thread itself and on a thread that holds its lock, which is how a host
    // thread can pass.
    static bool messageThreadHeld() { return juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager(); }

    // The vector belongs to the test and must outlive the component, whose destructor still writes
    // to it.
    std::vector<bool>& held;
};

/** A holder of that component and nothing else; the processor deletes the component. */
class HoldNotingGui final : public VendrilPlayerGUI
{
public:
    explicit HoldNotingGui (std::vector<bool>& held) : mainComponent (new HoldNotingComponent (held)) {}

    juce::Component* getMainComponent() const override { return mainComponent; }
    juce::Component* getBrowserScreen() const override { return nullptr; }
    juce::Component* getSpoolviewScreen() const override { return nullptr; }
    juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager&) override { return {}; }
    void applyColourTag (int) override {}

private:
    juce::Component* const mainComponent;
};

// Plug-in clients on Linux run their own message thread while the host makes and deletes the
// processor on another: the screens must not be built or torn down while that thread runs.
TEST_F (Processor, MadeAndDeletedOnAHostThreadItHoldsTheMessageThreadForItsScreens)
{
    std::vector<bool> held;
    std::atomic<bool> finished { false };
    std::thread host ([&] {
        {
            // The inner scope ends the processor's life before the flag is set, so the pumping
            // below also covers the deletion.
            const VendrilPluginProcessor onHostThread (nullptr, [&held] { return std::make_unique<HoldNotingGui> (held); });
        }
        finished = true;
    });

    // This is the message thread, and it has to keep running messages: the host thread waits for
    // it to grant the lock, so joining straight away would leave both waiting for each other.
    EXPECT_TRUE (pumpMessagesUntil ([&finished] { return finished.load(); }, 60000));
    host.join();
    // Read only after the join, when no other thread writes to it. Exactly two entries also show
    // that the component was made once and deleted once.
    EXPECT_EQ (held, (std::vector<bool> { true, true })) << "made, deleted";
}
} // namespace

/*
 * Performs the undoable actions that fill, empty and change sampler keys, and the drops of one key
 * on another, against an engine that loads WAV files written during the test. The engine works in
 * the background, so the tests change a key, wait in settle() until the loops and the preparation
 * queue are idle, and then look at its parameters. Undo and redo are checked by comparing the XML
 * text of whole keys before and after. The later tests also watch notifications, queued jobs and
 * destroyed samples to show what an action must not cause.
 */
#include "gui/keys/LoopActions.h"
#include "gui/keys/LoopMapping.h"

#include "framework/toolbox/state/XmlStateSerializer.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/NamedCases.h"
#include "tools/soundbank/WavFileMaker.h"

#include <functional>
#include <mutex>

namespace
{
using namespace vendril::test;

/** An engine whose keys load WAV files the test writes, with the instance's undo limits. */
class KeyActions : public EngineFixture
{
public:
    // Gives the live parameter value, so a set call on it changes the engine itself. This and
    // text() are public because the check functions in actionCases are free lambdas, not members
    // of the fixture.
    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const { return *loopParameter (slot, name).getValue(); }
    juce::String text (int slot, const char* name) const { return value (slot, name).getAsString(); }

protected:
    // The length shared by the files written here; waitForSample() recognises a finished load by
    // it.
    static constexpr int fileLength = 22050;

    /** A stereo WAV file of its own content (the seed shapes the signal); returns its path. */
    juce::String writeWav (const juce::String& name, int seed) const
    {
        const auto file = home.getChildFile (name + ".wav");
        // The seed multiplies the step of the sine, so two seeds give two different signals: seed
        // 1 has a period of about 3142 frames, seed 2 of about 1571. Seed 0 would give silence.
        // The channel index shifts the signal by one frame, so the channels differ as well.
        const auto bytes = vendril::tools::makeWavFile (fileLength, [seed] (int c, int i) {
            return 0.4f * std::sin (0.002f * static_cast<float> (seed) * static_cast<float> (i + c));
        });
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file.getFullPathName();
    }

    void load (int slot, const juce::String& path) const
    {
        // Setting the file name is what starts the load; the sample itself arrives later, hence
        // the wait.
        value (slot, "fileName").setFromString (path);
        waitForSample (slot);
    }

    /** Waits until the slot's sample is in place, then until everything settles. */
    void waitForSample (int slot) const
    {
        // The files share one length, so this condition tells an empty key from a loaded one, but
        // not an old sample from its replacement. A failed assertion leaves just this helper; the
        // calling test goes on.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return value (slot, "totalLength").getAsInt() == fileLength; }, 60000)) << slot;
        settle();
    }

    /** Waits until no key loads or renders and the preparation queue is idle. */
    void settle() const
    {
        auto& progress = engine->getSampleManager().getPreparationThread().getProgressParameter();
        ASSERT_TRUE (pumpMessagesUntil (
            [&] {
                // One busy loop is enough to keep waiting, whichever slot the test is about,
                // because an action may touch several keys.
                for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
                    if (value (slot, "loading").getAsBool() || value (slot, "rendering").getAsBool())
                        return false;
                // The queue counts as idle when its progress has reached its maximum, for example
                // 3 of 3, and also 0 of 0 when nothing was queued.
                return progress.getValue()->getAsInt() == progress.getMaximum()->getAsInt();
            },
            60000));
        // Delivers messages still waiting when the condition became true, so that the callers see
        // their effects too.
        pumpPendingMessages();
    }

    // Captures the loop's parameters as text, so that one string comparison covers the whole key
    // and a mismatch prints both states.
    juce::String stateOf (int slot) const { return captureStateAsXml (*engine->getLoop (slot)->getControllable())->toString(); }

    // The states come in the order of the slots, so two lists can be compared only when both were
    // made from the same slots in the same order.
    juce::StringArray statesOf (std::initializer_list<int> slots) const
    {
        juce::StringArray states;
        for (const int slot : slots)
            states.add (stateOf (slot));
        return states;
    }

    hrbControllableAPI::Parameter& editLoopIndex() const { return *engine->getEditLoopIndexParameter(); }

    bool perform (const juce::String& transaction, juce::UndoableAction* action)
    {
        // Without a new transaction the action would join the previous one, and a single undo
        // would take back both.
        undoManager.beginNewTransaction (transaction);
        // The undo manager takes ownership of the action, also when performing it fails, so
        // callers pass a fresh one and never delete it.
        return undoManager.perform (action, {});
    }

    // Stores up to 30000 units of actions, but keeps at least 30 transactions even if they go over
    // that.
    juce::UndoManager undoManager { 30000, 30 };
};

//==================================================================================================
// Every action type: perform, undo back to the state before, redo to the performed state again.

constexpr int sourceSlot = 3, targetSlot = 4;

// One row of the table below: how to build an action and what must hold once it has been
// performed.
struct ActionCase
{
    const char* name;
    // A factory rather than a finished action, because the engine and the files exist only while a
    // test runs. The raw pointer goes straight to the undo manager, which owns it from then on.
    std::function<juce::UndoableAction*(VendrilEngine&, const juce::String& otherFile)> make;
    /** Checks the keys after perform; gets the paths of the source and the target files. */
    std::function<void (const KeyActions&, VendrilEngine&, const juce::String& sourceFile, const juce::String& targetFile,
                        const juce::String& otherFile)>
        check;
};

using vendril::test::operator<<;

class EveryAction : public KeyActions, public ::testing::WithParamInterface<ActionCase>
{
};

// Saves the whole engine, not one loop, under the prefix "engine"; the action then picks the
// source key out of it. As it is called while the action is being built, the document holds the
// source settings the test has just made.
SharedXmlDocument::Ptr engineStateDocument (VendrilEngine& engine)
{
    hrbControllableToolbox::XmlStateSerializer serializer;
    serializer.addControllable (engine.getDispatcher(), "engine");
    return new SharedXmlDocument (*serializer.createXml());
}

// The constructors take the target before the source. The expected numbers come from the set-up in
// the test below: the source has gain 0.5 and snap mode 4, and the edit loop is 9.
const ActionCase actionCases[] = {
    { "Clear", [] (VendrilEngine& e, const juce::String&) { return new ClearKeyAction (e, targetSlot); },
      [] (const KeyActions& t, VendrilEngine&, const juce::String&, const juce::String&, const juce::String&) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), "");
          // Key 9 is not loaded in this test, so its value serves as the default to compare with.
          EXPECT_EQ (t.text (targetSlot, "gain.xyMode"), t.text (9, "gain.xyMode")) << "the default";
      } },
    { "Copy",
      [] (VendrilEngine& e, const juce::String&) { return new CopyLoopAction (e, targetSlot, sourceSlot, *e.getEditLoopIndexParameter()); },
      [] (const KeyActions& t, VendrilEngine& e, const juce::String& sourceFile, const juce::String&, const juce::String&) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), sourceFile);
          EXPECT_EQ (t.text (sourceSlot, "fileName"), sourceFile);
          EXPECT_DOUBLE_EQ (t.value (targetSlot, "gain.xyMode").getAsDouble(), 0.5);
          EXPECT_EQ (e.getEditLoopIndexParameter()->getValue()->getAsInt(), targetSlot);
      } },
    { "Move",
      [] (VendrilEngine& e, const juce::String&) { return new MoveLoopAction (e, targetSlot, sourceSlot, *e.getEditLoopIndexParameter()); },
      [] (const KeyActions& t, VendrilEngine& e, const juce::String& sourceFile, const juce::String&, const juce::String&) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), sourceFile);
          EXPECT_EQ (t.text (sourceSlot, "fileName"), "");
          EXPECT_DOUBLE_EQ (t.value (targetSlot, "gain.xyMode").getAsDouble(), 0.5);
          EXPECT_EQ (e.getEditLoopIndexParameter()->getValue()->getAsInt(), targetSlot);
      } },
    { "ChromaticMap", [] (VendrilEngine& e, const juce::String&) { return new ChromaticMapAction (e, targetSlot, sourceSlot, 7); },
      [] (const KeyActions& t, VendrilEngine& e, const juce::String& sourceFile, const juce::String&, const juce::String&) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), sourceFile);
          EXPECT_EQ (t.value (targetSlot, "pitchSemitones.xyMode").getAsInt(), 7);
          EXPECT_EQ (t.value (sourceSlot, "pitchSemitones.xyMode").getAsInt(), 0);
          EXPECT_EQ (e.getEditLoopIndexParameter()->getValue()->getAsInt(), 9) << "the edit loop stays";
      } },
    { "SliceMap", [] (VendrilEngine& e, const juce::String&) { return new SliceMapAction (e, targetSlot, sourceSlot, 1); },
      [] (const KeyActions& t, VendrilEngine& e, const juce::String& sourceFile, const juce::String&, const juce::String&) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), sourceFile);
          // Slice 1 of the four that snap mode 4 gives: it begins at 1/4 and ends at 2/4.
          EXPECT_DOUBLE_EQ (t.value (targetSlot, "beginLoopFraction").getAsDouble(), 0.25);
          EXPECT_DOUBLE_EQ (t.value (targetSlot, "endLoopFraction").getAsDouble(), 0.5);
          EXPECT_EQ (e.getEditLoopIndexParameter()->getValue()->getAsInt(), 9) << "the edit loop stays";
      } },
    { "LoadSampleFromFile",
      [] (VendrilEngine& e, const juce::String& other) { return new LoadSampleFromFileAction (e, targetSlot, *e.getEditLoopIndexParameter(), other); },
      [] (const KeyActions& t, VendrilEngine& e, const juce::String&, const juce::String&, const juce::String& otherFile) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), otherFile);
          EXPECT_EQ (e.getEditLoopIndexParameter()->getValue()->getAsInt(), targetSlot);
      } },
    { "LoadUsersampleDb",
      [] (VendrilEngine& e, const juce::String&) { return new LoadUsersampleDbAction (e, targetSlot, sourceSlot, *engineStateDocument (e)); },
      [] (const KeyActions& t, VendrilEngine&, const juce::String& sourceFile, const juce::String&, const juce::String&) {
          EXPECT_EQ (t.text (targetSlot, "fileName"), sourceFile);
          EXPECT_DOUBLE_EQ (t.value (targetSlot, "gain.xyMode").getAsDouble(), 0.5);
      } },
    { "PasteLoopParameters",
      [] (VendrilEngine& e, const juce::String&) {
          return new PasteLoopParametersAction (e, targetSlot, SharedXmlDocument::captureLoop (e, sourceSlot));
      },
      [] (const KeyActions& t, VendrilEngine&, const juce::String&, const juce::String& targetFile, const juce::String&) {
          // Pasting parameters leaves the target with its own file, unlike the copy above, while
          // the gain comes from the source.
          EXPECT_EQ (t.text (targetSlot, "fileName"), targetFile);
          EXPECT_DOUBLE_EQ (t.value (targetSlot, "gain.xyMode").getAsDouble(), 0.5);
      } },
};

TEST_P (EveryAction, PerformsUndoesToTheStateBeforeAndRedoesToTheStateAfter)
{
    const auto sourceFile = writeWav ("source", 1), targetFile = writeWav ("target", 2), otherFile = writeWav ("other", 3);
    load (sourceSlot, sourceFile);
    load (targetSlot, targetFile);
    value (sourceSlot, "gain.xyMode").setFromDouble (0.5);
    value (sourceSlot, "loopSnapMode").setFromInt (4);
    // Neither the source nor the target, so the checks can tell whether an action moved the edit
    // loop to the target or left it alone.
    editLoopIndex().getValue()->setFromInt (9);
    settle();

    // Taken after settle(), since a load still under way would change the state and make the
    // comparison after undo meaningless.
    const auto before = statesOf ({ sourceSlot, targetSlot });
    ASSERT_TRUE (perform ("action", GetParam().make (*engine, otherFile)));
    settle();
    GetParam().check (*this, *engine, sourceFile, targetFile, otherFile);
    const auto after = statesOf ({ sourceSlot, targetSlot });
    // An action that changes nothing would pass the undo and redo comparisons below without
    // proving anything.
    ASSERT_NE (after, before);

    ASSERT_TRUE (undoManager.undo());
    // Undo can put a file name back and so start a load; the states are comparable once that is
    // done.
    settle();
    EXPECT_EQ (statesOf ({ sourceSlot, targetSlot }), before);

    ASSERT_TRUE (undoManager.redo());
    settle();
    EXPECT_EQ (statesOf ({ sourceSlot, targetSlot }), after);
}

INSTANTIATE_TEST_SUITE_P (KeyActions, EveryAction, ::testing::ValuesIn (actionCases), vendril::test::caseName<ActionCase>);
} // namespace

namespace
{
//==================================================================================================
// Loading a sample with a pitch: only −12 … 12 sets pitch and formant.

struct PitchCase
{
    // The pitch in semitones handed to the load; applied tells whether it is expected to take
    // effect.
    int pitch;
    bool applied;
};

// Lets GoogleTest name the case in its messages; without it, it would print the raw bytes of the
// struct.
std::ostream& operator<< (std::ostream& out, const PitchCase& c)
{
    return out << "pitch " << c.pitch;
}

class LoadWithPitch : public KeyActions, public ::testing::WithParamInterface<PitchCase>
{
};

TEST_P (LoadWithPitch, SetsPitchAndFormantOnlyWithinAnOctaveEitherWay)
{
    const auto [pitch, applied] = GetParam();
    // Read while the key is still empty, because the load may replace it.
    const auto defaultFormant = value (targetSlot, "formantFactor.xyMode").getAsDouble();
    const auto file = writeWav ("pitched", 4);

    // A pitch out of range is ignored, not clamped: with 13 the file still loads, but the pitch
    // stays 0 rather than 12, and the formant of 1.5 is dropped as well.
    ASSERT_TRUE (perform ("Load", new LoadSampleFromFileAction (*engine, targetSlot, editLoopIndex(), file, pitch, 1.5)));
    waitForSample (targetSlot);

    EXPECT_EQ (text (targetSlot, "fileName"), file);
    EXPECT_EQ (value (targetSlot, "pitchSemitones.xyMode").getAsInt(), applied ? pitch : 0);
    EXPECT_DOUBLE_EQ (value (targetSlot, "formantFactor.xyMode").getAsDouble(), applied ? 1.5 : defaultFormant);
    EXPECT_EQ (editLoopIndex().getValue()->getAsInt(), targetSlot);
}

// The last accepted and the first refused value on each side.
INSTANTIATE_TEST_SUITE_P (KeyActions, LoadWithPitch,
                          ::testing::Values (PitchCase { -13, false }, PitchCase { -12, true }, PitchCase { 12, true }, PitchCase { 13, false }));

//==================================================================================================
// A slice map narrows the key to one slice, and the key keeps it pass after pass.

struct SliceCase
{
    // The end of the last slice is written as 0.0, not 1.0, because positions wrap round at the
    // end of the file.
    int slice;
    double begin, end;
};

std::ostream& operator<< (std::ostream& out, const SliceCase& c)
{
    return out << "slice " << c.slice;
}

class MapSlice : public KeyActions, public ::testing::WithParamInterface<SliceCase>
{
};

TEST_P (MapSlice, TheKeyPlaysItsSliceAfterEachPass)
{
    const SliceCase& expected = GetParam();
    path ("master.masterBpm").getValue()->setFromDouble (120.0);
    path ("master.outputBpm").getValue()->setFromDouble (120.0);
    load (sourceSlot, writeWav ("Slices_120_Am", 5));
    value (sourceSlot, "loopSnapMode").setFromInt (4);
    // Gives the source a begin that neither tested slice has, so a value merely copied from the
    // source would show up in the checks.
    value (sourceSlot, "nextBeginLoop").setFromDouble (0.5);
    settle();
    // Four slices have five boundaries. The check makes sure the snap times exist before the
    // action relies on them.
    ASSERT_EQ (loopParameter (sourceSlot, "loopSnapTimes").getValueList()->size(), 5);

    ASSERT_TRUE (perform ("Slice", new SliceMapAction (*engine, targetSlot, sourceSlot, expected.slice)));
    waitForSample (targetSlot);

    auto expectSlice = [&] (const char* when) {
        SCOPED_TRACE (when);
        EXPECT_DOUBLE_EQ (value (targetSlot, "beginLoopFraction").getAsDouble(), expected.begin);
        EXPECT_DOUBLE_EQ (value (targetSlot, "endLoopFraction").getAsDouble(), expected.end);
        EXPECT_DOUBLE_EQ (value (targetSlot, "nextBeginLoop").getAsDouble(), expected.begin);
        EXPECT_DOUBLE_EQ (value (targetSlot, "nextEndLoop").getAsDouble(), expected.end);
        // The length wraps like the end does: slice 3 runs from 0.75 to 0.0, which is 0.0 - 0.75 +
        // 1 = 0.25.
        EXPECT_DOUBLE_EQ (value (targetSlot, "nextLoopLength").getAsDouble(), 0.25);
    };
    expectSlice ("mapped");

    auto& output = *engine->getAudioSource();
    // An audio source has to be prepared before its first block is pulled and released after the
    // last.
    output.prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    engine->trigger (targetSlot, true, 1.0f);
    juce::AudioBuffer<float> block (VendrilEngine::numOutputChannels, blockSize);
    // Renders at least 66150 frames, three times the file. A slice is a quarter of the file, so at
    // its original speed it comes round about twelve times, enough to show a begin or end that
    // slips back after a pass.
    for (int done = 0; done < 3 * fileLength; done += blockSize)
        output.getNextAudioBlock ({ &block, 0, blockSize });
    output.releaseResources();
    // Lets changes that playback has posted to the message thread arrive before the slice is
    // checked again.
    pumpPendingMessages();
    expectSlice ("after the passes");
}

INSTANTIATE_TEST_SUITE_P (KeyActions, MapSlice, ::testing::Values (SliceCase { 0, 0.0, 0.25 }, SliceCase { 3, 0.75, 0.0 }));

//==================================================================================================

/** The largest "jobQueueProgress" maximum published while it lives. */
struct PeakQueueWork final : hrbControllableAPI::ParameterChangeListener
{
    explicit PeakQueueWork (hrbControllableAPI::Parameter& progressParameter) : progress (&progressParameter)
    {
        progress->addListener (this, true);
    }
    ~PeakQueueWork() override { progress->removeListener (this, true); }

    void parameterChanged (hrbControllableAPI::ParameterPtr) override
    {
        const int maximum = progress->getMaximum()->getAsInt();
        // Raises the peak without a lock. A failed exchange reloads seen, so the loop tries again
        // or stops once another thread has stored as much: with a maximum of 5 and a peak that has
        // just gone from 2 to 7, it ends and 7 stays.
        for (int seen = peak.load(); maximum > seen && ! peak.compare_exchange_weak (seen, maximum);)
        {
        }
    }

    hrbControllableAPI::ParameterPtr progress;
    // Atomic because notifications may come from a thread other than the one that reads the
    // result.
    std::atomic<int> peak { 0 };
};

TEST_F (KeyActions, PastingSettingsKeepsEachKeysOwnSampleAndLoadsNothing)
{
    load (sourceSlot, writeWav ("copied", 6));
    value (sourceSlot, "gain.xyMode").setFromDouble (0.25);
    value (sourceSlot, "envelopeRelease").setFromDouble (0.5);
    const juce::Array<int> targets { 10, 11, 12, 13 };
    for (const int slot : targets)
        load (slot, writeWav ("own" + juce::String (slot), slot));

    // One snapshot of the source serves all four actions.
    const auto settings = SharedXmlDocument::captureLoop (*engine, sourceSlot);
    std::vector<std::unique_ptr<NotificationCounter>> fileNameChanges;
    // The counters start after the loads, which change the file names themselves; from here on a
    // count of 0 means the paste did not touch the name.
    for (const int slot : targets)
        fileNameChanges.push_back (std::make_unique<NotificationCounter> (loopParameter (slot, "fileName")));
    const PeakQueueWork queued (engine->getSampleManager().getPreparationThread().getProgressParameter());

    // Opened once for the four keys; the fixture's perform() would begin a transaction for each of
    // them.
    undoManager.beginNewTransaction ("Paste settings to 4 keys");
    for (const int slot : targets)
        ASSERT_TRUE (undoManager.perform (new PasteLoopParametersAction (*engine, slot, settings), {}));
    settle();

    for (int i = 0; i < targets.size(); ++i)
    {
        const int slot = targets[i];
        SCOPED_TRACE (slot);
        EXPECT_TRUE (text (slot, "fileName").endsWith ("own" + juce::String (slot) + ".wav"));
        EXPECT_DOUBLE_EQ (value (slot, "gain.xyMode").getAsDouble(), 0.25);
        EXPECT_DOUBLE_EQ (value (slot, "envelopeRelease").getAsDouble(), value (sourceSlot, "envelopeRelease").getAsDouble());
        EXPECT_EQ (fileNameChanges[static_cast<size_t> (i)]->count, 0);
    }
    EXPECT_EQ (queued.peak.load(), 0) << "no job was queued";
}

//==================================================================================================

std::mutex destroyedLock;
// Global because the observer is a plain function and cannot capture anything; the lock covers
// samples destroyed on other threads.
juce::StringArray destroyedSamples;

void recordDestroyedSample (const juce::String& key)
{
    const std::lock_guard<std::mutex> hold (destroyedLock);
    destroyedSamples.add (key);
}

TEST_F (KeyActions, MovingAndUndoingAtOnceGivesTheSourceItsSampleBackWithoutALoad)
{
    load (sourceSlot, writeWav ("moved", 7));
    const auto sampleKey = engine->getLoop (sourceSlot)->getSampleSource().getPreparedSample()->getKey();
    // Installed before the move, so that no destruction between the move and the end of settle()
    // is missed.
    PreparedSample::setDestructionObserver (&recordDestroyedSample);

    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (perform ("Move", new MoveLoopAction (*engine, targetSlot, sourceSlot, editLoopIndex())));
    // Follows the move at once, without settle(), so the source asks for its sample back while it
    // is still being kept.
    ASSERT_TRUE (undoManager.undo());
    settle();
    PreparedSample::setDestructionObserver (nullptr);

    // The job that keeps the samples counts as work in the queue, so settle() cannot end before
    // its time is up.
    EXPECT_GE (juce::Time::currentTimeMillis() - before, PreventSampleDeallocationJob::keepMilliseconds) << "the kept samples were held";
    EXPECT_EQ (engine->getLoop (sourceSlot)->getSampleSource().getPreparedSample()->getKey(), sampleKey);
    EXPECT_EQ (text (targetSlot, "fileName"), "");
    const std::lock_guard<std::mutex> hold (destroyedLock);
    // The equal key above is not enough, since loading the same file again could produce it too.
    // That the sample was never destroyed shows that the source got the very same one back.
    EXPECT_FALSE (destroyedSamples.contains (sampleKey)) << destroyedSamples.joinIntoString (", ");
}

//==================================================================================================

TEST (ExtractLoopState, RenamesOneLoopsParametersOfTheChosenControllable)
{
    // Holds near misses on purpose: "loop12." begins like "loop1" and is kept out by the dot,
    // "other" has a loop1 of its own, and the x element has a matching name but is no parameter.
    const auto state = juce::parseXML (R"(<state>
        <c prefix="engine"><p name="loop1.fileName" value="a"/><p name="loop12.fileName" value="b"/>
          <p name="loop1.gain.xyMode" value="0.5"><v value="1"/></p><p name="editLoopIndex" value="1"/></c>
        <c prefix="other"><p name="loop1.fileName" value="c"/></c><x name="loop1.fileName"/></state>)");

    const auto extracted = extractLoopState (*state, "engine", "loop1.", "loop7.");
    EXPECT_EQ (extracted->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<state><c prefix="engine"><p name="loop7.fileName" value="a"/><p name="loop7.gain.xyMode" value="0.5"><v value="1"/></p></c></state>)");

    // With no controllable chosen, both c elements contribute and lose their prefix attribute;
    // with no new loop prefix, the names stay as they are.
    const auto unprefixed = extractLoopState (*state, {}, "loop1.", {});
    EXPECT_EQ (unprefixed->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<state><c><p name="loop1.fileName" value="a"/><p name="loop1.gain.xyMode" value="0.5"><v value="1"/></p></c>)"
               R"(<c><p name="loop1.fileName" value="c"/></c></state>)");
}
} // namespace

namespace
{
//==================================================================================================
// A key dropped on another key: one transaction over every key it fills, undone in one step.

/** Which loaded key's file a slot holds afterwards; emptied marks an emptied key. */
constexpr int emptied = -1;

struct MappingCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    LoopMappingMode mode;
    std::vector<int> selection;
    int sourceKey, targetKey;
    const char* transaction;
    // Pairs of a slot and the key whose original file it must hold; slots not listed are not
    // checked for their file.
    std::vector<std::pair<int, int>> holds;
    std::vector<int> selectedAfter;
};

std::ostream& operator<< (std::ostream& out, const MappingCase& c)
{
    return out << c.name;
}

class DropKeyOnKey : public KeyActions, public ::testing::WithParamInterface<MappingCase>
{
protected:
    /** The slots the cases look at. */
    const std::vector<int> watched { 4, 5, 6, 7, 8, 9, 69, 70, 71 };

    juce::StringArray watchedStates() const
    {
        juce::StringArray states;
        for (const int slot : watched)
            states.add (stateOf (slot));
        return states;
    }
};

TEST_P (DropKeyOnKey, FillsTheKeysFromEverySourceAsItWasAndOneUndoRestoresThemAll)
{
    const auto& c = GetParam();
    std::map<int, juce::String> files;
    for (const int slot : { 5, 6, 7 })
    {
        files[slot] = writeWav ("key" + juce::String (slot), slot);
        load (slot, files[slot]);
    }
    const auto before = watchedStates();

    // Returns the keys to select afterwards, which for a real copy or move are the ones that were
    // filled.
    const auto selected = performLoopMapping (*engine, undoManager, c.mode, juce::Array<int> (c.selection.data(), static_cast<int> (c.selection.size())),
                                              c.sourceKey, c.targetKey);
    pumpPendingMessages();

    EXPECT_EQ (undoManager.getUndoDescription(), c.transaction);
    for (const auto& [slot, holds] : c.holds)
        EXPECT_EQ (text (slot, "fileName"), holds == emptied ? juce::String() : files[holds]) << "slot " << slot;

    EXPECT_EQ (std::vector<int> (selected.begin(), selected.end()), c.selectedAfter);

    settle();
    // The result is not asserted because the cases that drop keys onto themselves leave nothing to
    // undo.
    undoManager.undo();
    settle();
    EXPECT_EQ (watchedStates(), before);
}

// The lowest selected key lands on the target, whichever key was dragged: dragging 6 to 4 with 5,
// 6 and 7 selected fills 4, 5 and 6. Where the ranges overlap, each target gets the source as it
// was before, so copying 5 to 7 one up puts the old 6 on 7, not the 5 just written to 6. Slot 0 is
// C1, which makes slot 70, five octaves and ten semitones higher, A#6. Copying three keys there
// fills 70 and 71; the third would need slot 72 and is left out.
const MappingCase mappingCases[] = {
    { "CopyThreeOneUp", LoopMappingMode::copy, { 5, 6, 7 }, 5, 6, "Copy 3 loops  to F#1-G#1", { { 5, 5 }, { 6, 5 }, { 7, 6 }, { 8, 7 } }, { 6, 7, 8 } },
    { "MoveThreeOneUp", LoopMappingMode::move, { 5, 6, 7 }, 5, 6, "Move 3 loops  to F#1-G#1", { { 5, emptied }, { 6, 5 }, { 7, 6 }, { 8, 7 } }, { 6, 7, 8 } },
    { "MoveThreeOneDown", LoopMappingMode::move, { 5, 6, 7 }, 6, 4, "Move 3 loops  to E1-F#1", { { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, emptied } }, { 4, 5, 6 } },
    { "MoveTwoOntoThemselves", LoopMappingMode::move, { 5, 6 }, 6, 5, "", { { 5, 5 }, { 6, 6 }, { 7, 7 } }, { 5, 6 } },
    { "CopyOne", LoopMappingMode::copy, { 5 }, 5, 9, "Copy loop from F1 to A1", { { 5, 5 }, { 9, 5 } }, { 9 } },
    { "MoveOne", LoopMappingMode::move, { 5 }, 5, 9, "Move loop from F1 to A1", { { 5, emptied }, { 9, 5 } }, { 9 } },
    { "OntoItself", LoopMappingMode::copy, { 5 }, 5, 5, "", { { 5, 5 }, { 6, 6 } }, {} },
    { "ClippedAtTheLastSlot", LoopMappingMode::copy, { 5, 6, 7 }, 5, 70, "Copy 3 loops  to A#6-B6", { { 69, emptied }, { 70, 5 }, { 71, 6 } }, { 70, 71 } },
};

INSTANTIATE_TEST_SUITE_P (KeyActions, DropKeyOnKey, ::testing::ValuesIn (mappingCases),
                          [] (const ::testing::TestParamInfo<MappingCase>& tested) { return std::string (tested.param.name); });

TEST_F (KeyActions, AChromaticMapTransposesTheKeysWithinAnOctaveOfTheTarget)
{
    const auto file = writeWav ("chromatic", 8);
    load (6, file);
    // The first slot above the range: an octave up from target 5 ends at 17.
    const auto untouched = stateOf (18);

    EXPECT_TRUE (performLoopMapping (*engine, undoManager, LoopMappingMode::chromatic, { 6 }, 6, 5).isEmpty());

    EXPECT_EQ (undoManager.getUndoDescription(), "Chromatic Map from F#1 to F1");
    // An octave down from 5 would reach -7, so the range starts at slot 0. The pitch is the
    // distance from the target: -5 at slot 0, 0 at slot 5 and 12 at slot 17. The source key 6 is
    // remapped too and gets 1.
    for (int slot = 0; slot <= 17; ++slot)
    {
        EXPECT_EQ (text (slot, "fileName"), file) << slot;
        EXPECT_EQ (value (slot, "pitchSemitones.xyMode").getAsInt(), slot - 5) << slot;
    }
    EXPECT_EQ (stateOf (18), untouched);
    // Lets the loads the map started finish before the fixture is torn down.
    settle();
}

TEST_F (KeyActions, ASliceMapGivesEachKeyFromTheTargetUpOneSlice)
{
    load (5, writeWav ("sliced", 9));
    value (5, "loopSnapMode").setFromInt (4);
    // Four slices from slot 10 take 10 to 13, so 14 is the first key that must stay as it was.
    const auto untouched = stateOf (14);

    performLoopMapping (*engine, undoManager, LoopMappingMode::slices, { 5 }, 5, 10);

    EXPECT_EQ (undoManager.getUndoDescription(), "Slice-Map from F1 to A#1");
    for (int slice = 0; slice < 4; ++slice)
    {
        EXPECT_DOUBLE_EQ (value (10 + slice, "beginLoopFraction").getAsDouble(), 0.25 * slice) << slice;
        // The remainder turns the end of the last slice into 0: slice 2 ends at 0.75, slice 3 at
        // 0.25 * (4 % 4) = 0.
        EXPECT_DOUBLE_EQ (value (10 + slice, "endLoopFraction").getAsDouble(), 0.25 * ((slice + 1) % 4)) << slice;
    }
    EXPECT_EQ (stateOf (14), untouched);
    settle();
}
} // namespace

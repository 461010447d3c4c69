/*
 * Checks the engine as a whole: access to the sample library, triggering, slot lookup, tempo
 * reset, saved loop state and the separation of two engines. Most tests use the fixture's engine
 * and act either through engine calls or through parameter paths, then read the result on the
 * other side. The tests that follow playback prepare the audio source first, render blocks to move
 * the loops, and release the source at the end. Notification counters are attached after the setup
 * writes, so they count just the action under test.
 */
#include "tests/player/engine/EngineFixture.h"

#include "tests/player/engine/CountingLibrary.h"

namespace
{
using namespace vendril::test;

TEST (EngineLibrary, NoSampleReachesTheLibraryAfterItIsDetached)
{
    ScopedHome home;
    // The engine receives a plain pointer to the library, so the library is declared first and
    // outlives the engine reference, which is released before it.
    CountingLibrary library;
    RenderCacheSettings cache;
    cache.folder = home.getChildFile ("cache");
    VendrilEngine::Ptr engine (new VendrilEngine (&library, cache));

    EXPECT_EQ (engine->getSampleManager().openSampleStream ("vendril:Bank/a.wav"), nullptr);
    // The stream is nullptr before and after detaching, so the result alone says nothing. The
    // counter shows that the first request did reach the library and, below, that the second did
    // not.
    EXPECT_EQ (library.asked, 1);

    engine->detachLibraryDatabase();
    EXPECT_EQ (engine->getSampleManager().openSampleStream ("vendril:Bank/a.wav"), nullptr);
    EXPECT_EQ (library.asked, 1);
}

using Engine = EngineFixture;

TEST_F (Engine, TriggerOutsideTheSlotsChangesNothing)
{
    const auto before = captureStateAsXml (engine->getDispatcher());
    // Moving the edit index after the capture does not upset the comparison, because the index is
    // not part of the saved state. A nonzero slot also shows up a bad trigger that falls back to
    // slot 0.
    engine->getDispatcher().setEditLoopIndex (3);

    // The values just past either end: -1 and 72.
    for (int slot : { -1, VendrilEngine::numLoops })
        engine->trigger (slot, true, 0.5f);

    // The false makes the order of attributes count as well.
    EXPECT_TRUE (captureStateAsXml (engine->getDispatcher())->isEquivalentTo (before.get(), false));
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 3);

    for (auto* loop : engine->getLoops())
        EXPECT_FALSE (loop->getControllable()->getParameter ("trigger")->getValue()->getAsBool());
}

TEST_F (Engine, TriggerOnWritesVelocityAndSelectsTheSlotWhileTheSwitchIsOn)
{
    NotificationCounter trigger (loopParameter (5, "trigger"));
    // The loop is already off, so an off trigger changes nothing and sends no notification.
    engine->trigger (5, false, 1.0f);
    EXPECT_EQ (trigger.count, 0);

    engine->trigger (5, true, 0.75f);
    EXPECT_EQ (trigger.count, 1);
    EXPECT_TRUE (loopParameter (5, "trigger").getValue()->getAsBool());
    EXPECT_FLOAT_EQ (static_cast<float> (loopParameter (5, "gain.fine").getValue()->getAsDouble()), 0.75f);
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 5);

    // A second on for a loop that is already on is ignored completely: no notification, and the
    // velocity stays at 0.75 and does not become 0.25.
    engine->trigger (5, true, 0.25f);
    EXPECT_EQ (trigger.count, 1);
    EXPECT_FLOAT_EQ (static_cast<float> (loopParameter (5, "gain.fine").getValue()->getAsDouble()), 0.75f);

    // The switch governs only the selection. Loop 9 still starts, but the edit index stays at 5.
    path ("triggerSwitch").getValue()->setFromBool (false);
    engine->trigger (9, true, 1.0f);
    EXPECT_TRUE (loopParameter (9, "trigger").getValue()->getAsBool());
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 5);

    engine->trigger (5, false, 1.0f);
    EXPECT_EQ (trigger.count, 2);
    EXPECT_FALSE (loopParameter (5, "trigger").getValue()->getAsBool());
}

TEST_F (Engine, ATriggerWithoutReadAheadRestartsOnlyTheTriggeredLoop)
{
    engine->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    playConstantSample (2, 0.5f);
    playConstantSample (5, 0.5f);
    juce::AudioBuffer<float> out (VendrilEngine::numOutputChannels, blockSize);

    // Both loops must have moved off 0, or the restart of one and the undisturbed position of the
    // other could not be told apart.
    for (int block = 0; block < 8; ++block)
        engine->getAudioSource()->getNextAudioBlock ({ &out, 0, blockSize });

    auto position = [this] (int slot) { return loopParameter (slot, "nextReadPosition").getValue()->getAsInt(); };
    const int other = position (2);
    ASSERT_GT (other, 0);
    ASSERT_GT (position (5), 0);

    engine->trigger (5, true, 1.0f);

    // No block is rendered between the trigger and these reads, so the trigger call itself has
    // moved loop 5 back.
    EXPECT_EQ (position (2), other);
    EXPECT_EQ (position (5), 0); // restarted at its begin; a pre-roll would stand before it
    engine->getAudioSource()->releaseResources();
}

TEST_F (Engine, ATriggerMakesTheOtherLoopsReplayWhatTheMasterStretcherHeldAhead)
{
    auto& output = *engine->getAudioSource();
    output.prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    // Stretching makes the master pull samples from the mixer ahead of what it has put out, which
    // is the read-ahead this test needs.
    path ("master.stretchFactor").getValue()->setFromDouble (1.25);
    // Eight seconds at 44100 Hz keep the end of the loop far off. A wrap would break the
    // subtraction of positions below.
    playConstantSample (2, 0.5f, 8 * 44100);
    juce::AudioBuffer<float> out (VendrilEngine::numOutputChannels, 32 * blockSize);

    for (int block = 0; block < 16; ++block)
        output.getNextAudioBlock ({ &out, 0, blockSize });

    auto& readAhead = path ("master.kelvaneReadAhead");
    const int held = static_cast<int> (std::nearbyint (readAhead.getValue()->getAsDouble()));
    ASSERT_GT (held, 0);
    // The block rendered later must be longer than the held part, or loop 2 would not read on at
    // all and there would be no advance to measure.
    ASSERT_LT (held, out.getNumSamples());
    auto position = [this] { return loopParameter (2, "nextReadPosition").getValue()->getAsInt(); };
    const int before = position();

    engine->trigger (5, true, 1.0f);
    // The trigger empties the stretcher, so nothing is held ahead any more.
    EXPECT_EQ (readAhead.getValue()->getAsDouble(), 0.0);

    // The next block of the mixer replays the held samples from memory before loop 2 reads on.
    engine->getLoopMixer().getNextAudioBlock ({ &out, 0, out.getNumSamples() });
    // The mixer is called directly, without the stretcher, so samples count one to one. If the
    // block had 16384 samples and 3000 were held, loop 2 would advance by 13384.
    EXPECT_EQ (position() - before, out.getNumSamples() - held);
    output.releaseResources();
}

TEST_F (Engine, EachBlockForwardsTheKeyboardsTriggerRequestsOnce)
{
    auto& output = *engine->getAudioSource();
    output.prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    NotificationCounter trigger (loopParameter (6, "trigger"));
    // This only leaves a request with the loop. The parameter does not change until the engine
    // renders a block, hence the count of 0.
    engine->getLoop (6)->setEnvelopeTriggerState (1, 0.5f);
    EXPECT_EQ (trigger.count, 0);

    juce::AudioBuffer<float> out (VendrilEngine::numOutputChannels, blockSize);
    output.getNextAudioBlock ({ &out, 0, blockSize });
    output.getNextAudioBlock ({ &out, 0, blockSize });

    // The first block turns the request into a normal trigger, with velocity and selection as for
    // a direct call. The second block adds no notification.
    EXPECT_EQ (trigger.count, 1);
    EXPECT_TRUE (loopParameter (6, "trigger").getValue()->getAsBool());
    EXPECT_FLOAT_EQ (static_cast<float> (loopParameter (6, "gain.fine").getValue()->getAsDouble()), 0.5f);
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 6);
    output.releaseResources();
}

TEST_F (Engine, NamesTheSlotsByNoteAndOctave)
{
    // The note is the slot modulo 12 and the octave is the slot divided by 12, plus 1. Slot 40
    // gives remainder 4, an E, and 3 + 1 = 4, so "E4". Slots outside 0 to 71 have an empty name.
    const std::pair<int, const char*> table[] = { { 0, "C1" }, { 1, "C#1" }, { 11, "B1" }, { 12, "C2" }, { 40, "E4" }, { 71, "B6" }, { 72, "" }, { -1, "" } };

    for (const auto& [slot, name] : table)
        EXPECT_EQ (VendrilEngine::getSlotName (slot), name) << slot;
}

TEST_F (Engine, HasLoopsForTheSlotsOnly)
{
    EXPECT_EQ (engine->getLoop (-1), nullptr);
    EXPECT_EQ (engine->getLoop (VendrilEngine::numLoops), nullptr);

    for (int slot : { 0, 71 })
    {
        ASSERT_NE (engine->getLoop (slot), nullptr);
        // Pointer and index must lead back to each other in both directions.
        EXPECT_EQ (engine->indexOfLoop (*engine->getLoop (slot)), slot);
        EXPECT_EQ (engine->getLoop (slot)->getIndex(), slot);
    }

    EXPECT_EQ (engine->countLoadedLoops(), 0);
    EXPECT_FALSE (engine->isStandalone());

    EXPECT_FALSE (engine->loopHasSample (4));
    playConstantSample (4, 0.5f);
    EXPECT_TRUE (engine->loopHasSample (4));
    EXPECT_FALSE (engine->loopHasSample (5));
    EXPECT_FALSE (engine->loopHasSample (VendrilEngine::numLoops));

    for (int slot : { 2, 70 })
        loopParameter (slot, "fileName").getValue()->setFromString (home.getChildFile ("missing.wav").getFullPathName());

    // The count goes by the file name and not by a loaded sample: slots 2 and 70 count although
    // nothing here creates their file, while slot 4 plays a sample without a file name being set
    // and does not count.
    EXPECT_EQ (engine->countLoadedLoops(), 2);
}

TEST_F (Engine, ResetMasterTempoZeroesBothTemposAndNotifies)
{
    auto& masterBpm = path ("master.masterBpm");
    auto& outputBpm = path ("master.outputBpm");
    // Both tempos start away from zero, so the reset is a real change and has something to notify.
    masterBpm.getValue()->setFromDouble (120.0);
    outputBpm.getValue()->setFromDouble (100.0);
    NotificationCounter master (engine->getMasterBpmParameter()), output (engine->getOutputBpmParameter());

    engine->resetMasterTempo();

    EXPECT_EQ (masterBpm.getValue()->getAsDouble(), 0.0);
    EXPECT_EQ (outputBpm.getValue()->getAsDouble(), 0.0);
    EXPECT_EQ (master.count, 1);
    EXPECT_EQ (output.count, 1);
}

TEST_F (Engine, TheDefaultLoopStateRestoresEverySavedParameterOfAChangedLoop)
{
    auto& loop = engine->getLoopControllable (3);
    const auto fresh = captureStateAsXml (loop);
    // A loop nobody has touched must equal the default state, otherwise restoring the default
    // could not bring it back to fresh.
    ASSERT_TRUE (fresh->isEquivalentTo (&engine->getDefaultLoopState(), false));

    // Each value must differ from the default and belong to a saved parameter. The asserts in the
    // loop check both, since a change that is not saved would prove nothing about restoring.
    const std::pair<const char*, double> changes[] = { { "gain", 0.3 }, { "balance", -0.5 }, { "outputBus", 4 }, { "formantFactor", 2.0 }, { "loopSnapMode", 3 }, { "filterFrequency", 500.0 }, { "gain.xyMode", 0.9 }, { "freeMode", 1 }, { "envelopeAttack", 0.2 } };

    for (const auto& [name, value] : changes)
    {
        auto* parameter = loop.getParameter (name);
        ASSERT_NE (parameter, nullptr) << name;
        ASSERT_FALSE (parameter->isExcludedFromState()) << name;
        // Comparing as strings works for each value type, be it a number, a choice or a flag.
        const auto before = parameter->getValue()->getAsString();
        parameter->getValue()->setFromDouble (value);
        EXPECT_NE (parameter->getValue()->getAsString(), before) << name;
    }

    // The snap times are a list and not a single value, so they are changed by emptying them.
    loop.getParameter ("loopSnapTimes")->getValueList()->clear();
    ASSERT_FALSE (captureStateAsXml (loop)->isEquivalentTo (fresh.get(), false));

    // A result of 0 means the restore succeeded.
    EXPECT_EQ (restoreStateFromXml (loop, engine->getDefaultLoopState()), 0);
    EXPECT_TRUE (captureStateAsXml (loop)->isEquivalentTo (fresh.get(), false)) << captureStateAsXml (loop)->toString();
}

TEST_F (Engine, TwoEnginesHaveSeparateTrees)
{
    RenderCacheSettings cache;
    cache.folder = home.getChildFile ("second");
    VendrilEngine::Ptr second (new VendrilEngine (nullptr, cache));

    // The same path must lead to different parameter objects. The writes after it go in both
    // directions: a gain in the first engine and the edit index in the second.
    EXPECT_NE (&path ("loop0.gain"), second->getDispatcher().getParameter ("loop0.gain"));
    path ("loop0.gain").getValue()->setFromDouble (0.125);
    EXPECT_NE (second->getDispatcher().getParameter ("loop0.gain")->getValue()->getAsDouble(), 0.125);
    second->getDispatcher().setEditLoopIndex (8);
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 0);
}
} // namespace

#include "framework/audio/AbstractAudioEvent.h"
#include "player/master/TriggerSyncMasterEvent.h"
#include "tests/player/master/RealtimeMasterFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Loops rendered at 120 and played at 100 through a master stretcher that holds samples ahead. */
class MasterResync : public vendril::test::RealtimeMasterFixture
{
protected:
    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            renderBlock();
    }

    /** Trigger play mode on at master 120 played at 100; loop 2 started by its key (the first
        synced loop) and loop 5 playing, for eight blocks. */
    void playTwoLoopsInTriggerPlayMode()
    {
        path ("master.masterBpm").getValue()->setFromDouble (120.0);
        path ("master.outputBpm").getValue()->setFromDouble (100.0);
        path ("master.triggerPlayMode").getValue()->setFromBool (true);
        playConstantSample (2, 0.25f, 44100);
        playConstantSample (5, 0.25f, 44100);
        engine->trigger (2, true, 1.0f);
        render (8);
    }

    double readAhead() const { return readAheadParameter().getValue()->getAsDouble(); }
    int position (int slot) const { return loopParameter (slot, "nextReadPosition").getValue()->getAsInt(); }
    int samplesPlayed (int slot) const { return loopParameter (slot, "samplesPlayedInLoop").getValue()->getAsInt(); }
};

/** An event that notes what the master stretcher holds ahead when it fires. */
class ReadAheadProbe final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    explicit ReadAheadProbe (hrbControllableAPI::Parameter& readAhead) : AbstractAudioEvent (1), parameter (readAhead) {}
    void perform() override { seen.push_back (parameter.getValue()->getAsDouble()); }

    hrbControllableAPI::Parameter& parameter;
    std::vector<double> seen;
};

/** Notes where a loop stands when its "playing" goes on. */
struct StartProbe final : hrbControllableAPI::ParameterChangeListener
{
    StartProbe (VendrilLoop& observed, hrbControllableAPI::Parameter& stretcherReadAhead) : loop (observed), readAhead (stretcherReadAhead)
    {
        playing().addListener (this, true);
    }
    ~StartProbe() override { playing().removeListener (this, true); }

    hrbControllableAPI::Parameter& playing() const { return *loop.getControllable()->getParameter ("playing"); }
    int read (const char* name) const { return loop.getControllable()->getParameter (name)->getValue()->getAsInt(); }

    void parameterChanged (hrbControllableAPI::ParameterPtr) override
    {
        if (playing().getValue()->getAsBool())
            starts.push_back ({ read ("nextReadPosition"), read ("samplesPlayedInLoop"), readAhead.getValue()->getAsDouble() });
    }

    struct Start
    {
        int position, samplesPlayed;
        double readAhead;
    };

    VendrilLoop& loop;
    hrbControllableAPI::Parameter& readAhead;
    std::vector<Start> starts;
};

TEST_F (MasterResync, ATriggerEmptiesTheStretcherAndKeepsTheOtherLoopsMemoryForTheReplay)
{
    constexpr int length = 44100;
    path ("master.masterBpm").getValue()->setFromDouble (120.0);
    path ("master.outputBpm").getValue()->setFromDouble (100.0);
    playConstantSample (2, 0.25f, length);
    playConstantSample (5, 0.25f, length);
    render (8);

    const int held = juce::roundToInt (readAhead());
    ASSERT_GT (held, 0);
    const int other = position (2);
    const int memorised = engine->getLoop (2)->getMemorised();

    engine->trigger (5, true, 1.0f);

    // The stretcher is empty; the other loop keeps its source where it was and its memory for the
    // replay, the triggered loop dropped its memory for its restart.

    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (position (2), other);
    EXPECT_EQ (engine->getLoop (2)->getMemorised(), memorised);
    EXPECT_EQ (engine->getLoop (5)->getMemorised(), 0);
}

TEST_F (MasterResync, ALoopStartedAtOncePrerollsByWhatTheStretcherHeldAhead)
{
    constexpr int length = 44100;
    path ("master.masterBpm").getValue()->setFromDouble (120.0);
    path ("master.outputBpm").getValue()->setFromDouble (100.0);
    playConstantSample (5, 0.25f, length);
    render (8);

    const int held = juce::roundToInt (readAhead());
    ASSERT_GT (held, 0);
    ASSERT_GE (engine->getLoop (5)->getMemorised(), held);

    engine->trigger (5, true, 1.0f);

    // The loop stands the held samples before its begin, and counts them as not yet played.
    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (position (5), length - held);
    EXPECT_EQ (loopParameter (5, "samplesPlayedInLoop").getValue()->getAsInt(), -held);
}

TEST_F (MasterResync, ALoopWaitingForTheGridKeepsItsBeginAndItsMemory)
{
    playTwoLoopsInTriggerPlayMode();

    // Loop 5 stops, keeping what it played in memory; its key then waits for the grid.
    loopParameter (5, "playing").getValue()->setFromBool (false);
    ASSERT_GT (position (5), 0);
    const int memorised = engine->getLoop (5)->getMemorised();
    ASSERT_GT (memorised, 0);
    ASSERT_GT (readAhead(), 0.5);

    engine->trigger (5, true, 1.0f);

    EXPECT_FALSE (loopParameter (5, "playing").getValue()->getAsBool());
    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (position (5), 0); // at its begin, not before it
    EXPECT_EQ (engine->getLoop (5)->getMemorised(), memorised);
}

TEST_F (MasterResync, AWaitingLoopPrerollsByWhatTheStretcherHoldsWhenTheGridPointStartsIt)
{
    constexpr int length = 44100;
    playTwoLoopsInTriggerPlayMode();
    loopParameter (5, "playing").getValue()->setFromBool (false);
    engine->trigger (5, true, 1.0f);
    ASSERT_FALSE (loopParameter (5, "playing").getValue()->getAsBool());
    ASSERT_EQ (position (5), 0);

    // The probe fires at the grid point just before the sync event (higher priority, same time).
    auto& chain = engine->getMasterChain();
    auto& event = chain.getTriggerSync().getEvent();
    const juce::ReferenceCountedObjectPtr<ReadAheadProbe> probe (new ReadAheadProbe (readAheadParameter()));
    chain.addEvent (*probe);
    probe->setTime (event.getTime());
    StartProbe start (*engine->getLoop (5), readAheadParameter());
    const int syncs = event.getSyncCount();

    for (int block = 0; block < 200 && event.getSyncCount() == syncs; ++block)
        render (1);

    chain.getEventQueue()->removeEvent (*probe);
    ASSERT_EQ (event.getSyncCount(), syncs + 1);
    ASSERT_EQ (probe->seen.size(), 1u);
    ASSERT_EQ (start.starts.size(), 1u);

    // At its start the loop steps back by what the stretcher held, which the flush emptied.
    const int held = static_cast<int> (std::nearbyint (probe->seen.front()));
    ASSERT_GT (held, 0);
    EXPECT_EQ (start.starts.front().readAhead, 0.0);
    EXPECT_EQ (start.starts.front().samplesPlayed, -held);
    EXPECT_EQ (start.starts.front().position, length - held);
}

TEST_F (MasterResync, ASnapPointInsideTheFlushedSamplesFiresOnceInTheNextBlock)
{
    playTwoLoopsInTriggerPlayMode();

    auto& timeline = engine->getMasterChain().getTimeline();
    auto& event = engine->getMasterChain().getTriggerSync().getEvent();
    ASSERT_GT (readAhead(), 0.5);
    timeline.setCurrentTime (event.getTime() - 30 * timeline.getTimePerSample());
    const int position = timeline.getPosition();
    const int syncs = event.getSyncCount();

    engine->trigger (5, true, 1.0f);
    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (timeline.getPosition(), position);
    EXPECT_EQ (event.getSyncCount(), syncs);

    render (1);
    EXPECT_EQ (event.getSyncCount(), syncs + 1);
    render (1);
    EXPECT_EQ (event.getSyncCount(), syncs + 1);
}

constexpr float tolerance = 1e-5f;

/** The fixture's engine and a twin built and driven alike, whose renders are the references:
    loops 2 and 3 play noise, loop 5 silence, at master 120 played at 100. */
class MasterResyncAgainstTwin : public MasterResync
{
protected:
    static constexpr int silentLength = 20000;

    MasterResyncAgainstTwin()
    {
        twin->getMasterChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
        twin->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);

        for (auto* player : { engine.get(), twin.get() })
        {
            auto& paths = player->getDispatcher();
            paths.getParameter ("master.masterBpm")->getValue()->setFromDouble (120.0);
            paths.getParameter ("master.outputBpm")->getValue()->setFromDouble (100.0);
            playNoiseSample (*player, 2, 2, 3 * 44100);
            playNoiseSample (*player, 3, 3, 3 * 44100);
            playConstantSample (*player, 5, 0.0f, silentLength);
        }
    }

    ~MasterResyncAgainstTwin() override { twin->getAudioSource()->releaseResources(); }

    VendrilEngine::Ptr twin = makeEngine ("twin-cache");

    /** Channels 0 and 1 of the next block of the output. */
    static juce::AudioBuffer<float> renderOutput (VendrilEngine& player, int numSamples)
    {
        juce::AudioBuffer<float> block (VendrilEngine::numOutputChannels, numSamples);
        player.getAudioSource()->getNextAudioBlock ({ &block, 0, numSamples });
        juce::AudioBuffer<float> stereo (2, numSamples);
        for (int channel = 0; channel < 2; ++channel)
            stereo.copyFrom (channel, 0, block, channel, 0, numSamples);
        return stereo;
    }

    void renderBoth (int blocks) const
    {
        for (int block = 0; block < blocks; ++block)
            for (auto* player : { engine.get(), twin.get() })
                renderOutput (*player, blockSize);
    }

    /** Both engines render their next block; channels 0 and 1 must agree. */
    void expectSameNextBlock (const char* phase) const
    {
        const auto output = renderOutput (*engine, blockSize);
        const auto expected = renderOutput (*twin, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (output.getSample (channel, i), expected.getSample (channel, i), tolerance * (1.0f + std::abs (expected.getSample (channel, i))))
                    << phase << ", channel " << channel << ", sample " << i;
    }

    /** The twin's stretcher drained with silence through the stages after it, as a flush does. */
    juce::AudioBuffer<float> drainTwinStretcher() const
    {
        auto& stretcher = twin->getMasterChain().getTimeStretchSource();
        juce::AudioBuffer<float> drained (2, VendrilMasterChain::crossfadeLength);
        stretcher.setFeedSilence (true);
        twin->getMasterChain().getTriggerSync().getNextAudioBlock ({ &drained, 0, drained.getNumSamples() });
        stretcher.setFeedSilence (false);
        return drained;
    }

    /** The output is the fresh block faded in over the drained samples faded out, then the fresh
        block alone. */
    static void expectFadedIn (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& fresh, const juce::AudioBuffer<float>& drained)
    {
        constexpr int fade = VendrilMasterChain::crossfadeLength;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const float in = static_cast<float> (i) / fade;
                const float expected = i < fade ? fresh.getSample (channel, i) * in + drained.getSample (channel, i) * (1.0f - in)
                                                : fresh.getSample (channel, i);
                ASSERT_NEAR (output.getSample (channel, i), expected, tolerance * (1.0f + std::abs (expected)))
                    << "channel " << channel << ", sample " << i;
            }
    }

    static int heldAhead (VendrilEngine& player)
    {
        auto* ahead = player.getMasterChain().getTimeStretchSource().getParameter ("kelvaneReadAhead");
        return static_cast<int> (std::nearbyint (ahead->getValue()->getAsDouble()));
    }
};

TEST_F (MasterResyncAgainstTwin, TheOtherLoopsReplayTheirLastOutputAndTheTriggeredLoopPrerolls)
{
    render (16);
    const int held = heldAhead (*engine);
    ASSERT_GT (held, 0);
    const int played = position (2); // loops 2 and 3 started together at their begin
    ASSERT_EQ (position (3), played);
    ASSERT_GE (engine->getLoop (5)->getMemorised(), held);

    engine->trigger (5, true, 1.0f);

    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (position (5), silentLength - held);
    EXPECT_EQ (samplesPlayed (5), -held);

    // The recording: the twin's mixer from the start in one go. The engine's mixer plays the
    // last held samples again from memory, then goes on.
    const int next = 2 * held;
    juce::AudioBuffer<float> recording (VendrilEngine::numOutputChannels, played + held);
    twin->getLoopMixer().getNextAudioBlock ({ &recording, 0, recording.getNumSamples() });
    juce::AudioBuffer<float> replay (VendrilEngine::numOutputChannels, next);
    engine->getLoopMixer().getNextAudioBlock ({ &replay, 0, next });

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < next; ++i)
        {
            const float expected = recording.getSample (channel, played - held + i);
            ASSERT_NEAR (replay.getSample (channel, i), expected, tolerance) << "channel " << channel << ", sample " << i;
        }
}

TEST_F (MasterResyncAgainstTwin, TheNextSixtyFourSamplesFadeTheNewOutputInOverTheDrainedOutput)
{
    renderBoth (16);
    ASSERT_GT (heldAhead (*engine), 0);
    ASSERT_EQ (heldAhead (*twin), heldAhead (*engine));

    engine->trigger (5, true, 1.0f);
    const int flushed = silentLength - position (5); // the pre-roll: what the flush returned
    const auto output = renderOutput (*engine, blockSize);

    // The twin renders the parts apart: its stretcher drained with silence through the stages
    // after it, then emptied, the trigger and the loops moved as a re-sync moves them, the
    // next block.
    auto& stretcher = twin->getMasterChain().getTimeStretchSource();
    const auto drained = drainTwinStretcher();
    const int held = heldAhead (*twin);
    stretcher.reset();
    ASSERT_EQ (held, flushed);

    twin->getLoop (5)->setTriggerVelocity (1.0f);
    twin->getLoop (5)->getControllable()->getParameter ("trigger")->getValue()->setFromBool (true);
    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        if (slot != 5)
            twin->getLoop (slot)->rewind (held);
    twin->getLoop (5)->restartWithPreroll (held);
    const auto fresh = renderOutput (*twin, blockSize);

    expectFadedIn (output, fresh, drained);
}

TEST_F (MasterResyncAgainstTwin, BackAtTheMasterTempoTheLoopsReplayWhatTheStretcherHeldAndNothingRepeatsLater)
{
    renderBoth (16);
    const int held = heldAhead (*engine);
    ASSERT_GT (held, 0);
    ASSERT_EQ (heldAhead (*twin), held);

    // The twin renders the parts apart: its stretcher drained (at the stretch it played) and
    // emptied, then, at the master tempo, the loops moved back over the held samples and played
    // directly.
    auto& stretcher = twin->getMasterChain().getTimeStretchSource();
    const auto drained = drainTwinStretcher();
    stretcher.reset();

    for (auto* player : { engine.get(), twin.get() })
        player->getDispatcher().getParameter ("master.outputBpm")->getValue()->setFromDouble (120.0);
    ASSERT_TRUE (stretcher.hasNeutralFactors());

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        twin->getLoop (slot)->rewind (held);

    const auto output = renderOutput (*engine, blockSize);
    const auto fresh = renderOutput (*twin, blockSize);

    expectFadedIn (output, fresh, drained);

    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (position (2), twin->getLoop (2)->getControllable()->getParameter ("nextReadPosition")->getValue()->getAsInt());

    // Later a key re-syncs with nothing held, and stretching resumes from an empty stretcher.
    expectSameNextBlock ("bypassed");
    for (auto* player : { engine.get(), twin.get() })
        player->trigger (5, true, 1.0f);
    for (int block = 0; block < 4; ++block)
        expectSameNextBlock ("after the key");
    for (auto* player : { engine.get(), twin.get() })
        player->getDispatcher().getParameter ("master.outputBpm")->getValue()->setFromDouble (100.0);
    for (int block = 0; block < 16; ++block)
        expectSameNextBlock ("stretching again");
}
} // namespace

#include "player/master/TriggerSyncMasterEvent.h"
#include "tests/player/master/RealtimeMasterFixture.h"

#include <gtest/gtest.h>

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
} // namespace

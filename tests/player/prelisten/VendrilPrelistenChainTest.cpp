/*
 * Tests how a prelisten chain loads samples, aligns them to a master clock and renders them.
 * Requests are loaded in the background and end with a change message, so the tests pump messages
 * before they look at results. Loads, sync switches and mode changes leave a resync pending, which
 * the next block rendered with a clock carries out. The fixture's fake streams let a test hold,
 * slow down and count the loading.
 */
#include "player/settings/PlayerLimits.h"
#include "tests/player/prelisten/PrelistenChainSupport.h"
#include "tests/support/LogCapture.h"

using namespace vendril::test;

namespace
{
// Re-aligning with "syncToMaster" at master tempo 120. Before each resync the stretch is 0.5 and
// the position 777, so that a row which must leave them shows it.
struct SyncCase
{
    const char* label;
    const char* name;
    bool sync;
    // Master position passed to resync, and the stretch factor expected after it.
    double masterBeats, stretch;
    juce::int64 position; // -1: unchanged
};

// Sample tempo over master tempo: below 1, as a loop at 100 must get shorter to keep up with 120.
constexpr double syncedStretch = 100.0 / 120.0;

// Whole loops of four beats drop out of the master position: 14.5 - 12 leaves 2.5, the same place
// as 6.5 - 4, while beat 1.0 stays and gives 105840 / 4 = 26460. Rows that cannot sync, or have it
// switched off, return to stretch 1.0 but keep their position.
const SyncCase syncCases[] = {
    // 4 beats of 105840 frames; 6.5 beats fold to beat 2.5: 105840 × 2.5 / 4.
    { "FourBeatLoopAt100", "Bass_100_Am.wav", true, 6.5, syncedStretch, 66150 },
    { "FoldsOverSeveralLoops", "Bass_100_Am.wav", true, 14.5, syncedStretch, 66150 },
    { "WithinTheFirstLoop", "Bass_100_Am.wav", true, 1.0, syncedStretch, 26460 },
    { "SingleShotNeverSyncs", "Bass_100_s_Am.wav", true, 6.5, 1.0, -1 },
    { "NameWithoutTempo", "Bass_Am.wav", true, 6.5, 1.0, -1 },
    { "SyncOff", "Bass_100_Am.wav", false, 6.5, 1.0, -1 },
};

class PrelistenSync : public PrelistenChainFixture, public ::testing::WithParamInterface<SyncCase>
{
};

TEST_P (PrelistenSync, ResyncSetsTheStretchAndTheReadPosition)
{
    const auto& c = GetParam();
    const juce::String url = juce::String ("vendril:Bank/Loops/") + c.name;
    streams.add (url, signalWav (fourBeatsAt100));
    makeChain().setSyncToMaster (c.sync);
    load (url);

    // Planted after the load, so that the values checked below can only come from the resync.
    chain->getTimeStretchSource().getStretchFactorParameter().getValue()->setFromDouble (0.5);
    chain->getPrelistenSource().setNextReadPosition (777);
    chain->resync (120.0, c.masterBeats);

    EXPECT_NEAR (stretch(), c.stretch, 1e-12);
    EXPECT_EQ (position(), c.position < 0 ? 777 : c.position);
    // The request is used up even when the resync left the position alone; otherwise it would be
    // repeated at each block.
    EXPECT_FALSE (chain->needsResync());
}

INSTANTIATE_TEST_SUITE_P (Prelisten, PrelistenSync, ::testing::ValuesIn (syncCases),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

class PrelistenChainTest : public PrelistenChainFixture
{
protected:
    const juce::String loopUrl = "vendril:Bank/Loops/Bass_100_Am.wav";

    // Leaves the resync pending, so that a test's first rendered block does the aligning.
    void loadSyncedLoop()
    {
        streams.add (loopUrl, signalWav (fourBeatsAt100));
        makeChain().setSyncToMaster (true);
        load (loopUrl);
    }
};

TEST_F (PrelistenChainTest, TurningSyncOffReturnsTheStretchToOneAtTheNextBlock)
{
    loadSyncedLoop();
    const FixedMasterClock clock (120.0, 6.5);
    ASSERT_TRUE (chain->needsResync()) << "a load while synced asks for it";
    renderBlock (clock);
    ASSERT_NEAR (stretch(), syncedStretch, 1e-12);

    chain->setSyncToMaster (false);
    EXPECT_FALSE (chain->isSyncToMaster());
    EXPECT_TRUE (chain->needsResync());
    // The switch alone only has to ask for a resync; the factor is checked once a block has
    // carried it out.
    renderBlock (clock);
    EXPECT_EQ (stretch(), 1.0);
    EXPECT_FALSE (chain->needsResync());
}

TEST_F (PrelistenChainTest, AModeChangeRealignsAtTheNextBlock)
{
    loadSyncedLoop();
    const FixedMasterClock clock (120.0, 6.5);
    renderBlock (clock);
    // The clock stands still, so each realignment goes to frame 66150, and this is that frame plus
    // what one block reads. It serves as the mark for the second alignment.
    const auto alignedAndOneBlock = position();
    for (int i = 0; i < 10; ++i)
        renderBlock (clock);
    // Both checks guard the test: without a pending request and away from the mark, only the mode
    // change can bring the position back.
    ASSERT_FALSE (chain->needsResync());
    ASSERT_NE (position(), alignedAndOneBlock);

    chain->getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient");
    EXPECT_TRUE (chain->needsResync());
    renderBlock (clock);
    EXPECT_EQ (position(), alignedAndOneBlock);
}

class PrelistenStartup : public PrelistenChainFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P (PrelistenStartup, SyncStartsFromTheSettingAndIsNotSaved)
{
    // Must be written before the chain is made, as the chain takes its starting value from the
    // setting.
    settings->getEnablePrelistenSyncOnStartupParameter()->getValue()->setFromBool (GetParam());
    makeChain();

    EXPECT_EQ (chain->isSyncToMaster(), GetParam());
    const auto parameter = chain->getControllable()->getParameter ("syncToMaster");
    ASSERT_NE (parameter, nullptr);
    EXPECT_TRUE (parameter->isExcludedFromState());
}

INSTANTIATE_TEST_SUITE_P (Prelisten, PrelistenStartup, ::testing::Bool());

TEST_F (PrelistenChainTest, OfTwoRequestsMadeWhileTheLoaderIsBusyOnlyTheSecondLoads)
{
    const juce::String busy = "vendril:Bank/Loops/Busy_100_x.wav", first = "vendril:Bank/Loops/Keys_100_x.wav",
                       second = "vendril:Bank/Loops/Pads_100_x.wav";
    streams.add (busy, signalWav (100));
    streams.add (first, signalWav (200));
    streams.add (second, signalWav (300));
    streams.holdAt (busy);
    makeChain().requestSample (busy);
    // The loader must be inside the busy request before the others arrive, or that request could
    // itself be replaced before it was opened.
    ASSERT_TRUE (streams.waitUntilHeld());

    chain->requestSample (first);
    chain->requestSample (second);
    streams.release();
    // No further request: one would load the second sample again.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return chain->getPrelistenSource().getTotalLength() == 300; }));

    // The first sample was not even opened: a waiting request is replaced by a newer one, while
    // the one in progress was opened before them.
    EXPECT_EQ (streams.opened(), juce::StringArray (busy, second));
    EXPECT_EQ (chain->getPrelistenSource().getCurrentUrl(), second);
}

TEST_F (PrelistenChainTest, TheLastLoadErrorNamesTheSampleAndAGoodLoadClearsIt)
{
    const juce::String noise = "vendril:Bank/Loops/noise.wav", good = "vendril:Bank/Loops/Keys_100_x.wav";
    // Thirteen bytes leave out the terminating zero. They open as a stream but hold no audio
    // format, so the failure comes from reading, not from a missing file.
    streams.add (noise, juce::MemoryBlock ("no sound here", 13));
    streams.add (good, signalWav (100));
    makeChain();

    // A failed load also sends the change message and takes over the current URL, which is why the
    // same helper can wait for it.
    load (noise);
    EXPECT_EQ (chain->getLastLoadError(), "The sample could not be read: noise.wav.");
    EXPECT_EQ (chain->getPrelistenSource().getTotalLength(), 0);

    load (good);
    EXPECT_EQ (chain->getLastLoadError(), "");
    EXPECT_EQ (chain->getSampleTempo(), 100.0);
}

TEST_F (PrelistenChainTest, DestroyingTheChainDuringASlowDecodeStopsItAndJoinsTheLoader)
{
    const juce::String slow = "vendril:Bank/Loops/Slow_100_x.wav";
    // Twenty pieces of decoding, each about a dozen reads of 2 ms.
    streams.add (slow, signalWav (20 * PlayerLimits::prelistenDecodeFrames));
    streams.slowDown (slow, 2);
    LogCapture log;

    for (int run = 0; run < 5; ++run)
    {
        // Can be reset here because the previous chain is gone and its loader no longer reads.
        streams.reads = 0;
        makeChain().requestSample (slow);
        // Waits until decoding is under way, so that the chain is destroyed in the middle of it.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return streams.reads > 3; }));

        chain = nullptr;

        EXPECT_EQ (streams.liveStreams, 0) << "the decoding ended and let its stream go";
        // Twenty pieces of about a dozen reads would make some 240; 60 leaves room for about five.
        EXPECT_LT (streams.reads, 60) << "it stopped at the next piece, not at the end";
    }

    // JUCE logs these words when a thread does not stop within its timeout and has to be killed.
    EXPECT_FALSE (log.getLines().joinIntoString ("\n").contains ("killing thread by force"));
}

TEST_F (PrelistenChainTest, AnEfficientV3EngineRendersMixerBlocksAsBlocksOfTheEngineSize)
{
    streams.add (loopUrl, signalWav (fourBeatsAt100));
    // 4096 is a multiple of both block sizes, so 8 blocks of 512 and 32 of 128 fill the outputs
    // exactly.
    juce::AudioBuffer<float> outputs[2] = { { 2, 4096 }, { 2, 4096 } };
    const int blockSizes[2] = { 512, 128 };

    for (int i = 0; i < 2; ++i)
    {
        // A new chain for each size, so that no engine state from the first run reaches the
        // second.
        makeChain();
        auto& timeStretch = chain->getTimeStretchSource();
        timeStretch.getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
        pumpPendingMessages();
        chain->prepareToPlay (blockSizes[i], 44100.0);
        load (loopUrl);
        timeStretch.getStretchFactorParameter().getValue()->setFromDouble (0.8);

        for (int start = 0; start < 4096; start += blockSizes[i])
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&outputs[i], start, blockSizes[i]));

        ASSERT_TRUE (timeStretch.hasEngine());
        EXPECT_EQ (timeStretch.getRefusedPieceCount(), 0);
        chain->releaseResources();
    }

    // Two silent outputs would be equal as well, so the first must hold sound before they are
    // compared.
    EXPECT_GT (outputs[0].getMagnitude (0, 4096), 0.01f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (outputs[0].getSample (channel, i), outputs[1].getSample (channel, i)) << channel << ", " << i;
}
} // namespace

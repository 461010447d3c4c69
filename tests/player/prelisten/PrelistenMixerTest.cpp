#include "tests/library/support/LibraryFixture.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/player/prelisten/PrelistenChainSupport.h"
#include "tests/support/MessagePump.h"

using namespace vendril::test;

namespace
{
/** Plays a constant sample on a loop, as the engine tests do. */
struct LoopPlayer : EngineFixture
{
    using EngineFixture::playConstantSample;
};

/** An engine over a library whose soundbank holds one loop, prelistened and prepared to play in
    blocks of 512 with multiple outputs active. */
class PrelistenInTheMixer : public LibraryFixture
{
protected:
    static constexpr int blockSize = 512;

    PrelistenInTheMixer()
    {
        TestSoundbank bank ("Grooves");
        bank.getWriter().addFile ("Loops/Keys_100_x.wav", signalWav (44100));
        EXPECT_EQ (add (bank), "");
        library->loadSoundbanks();

        RenderCacheSettings cache;
        cache.folder = folder.getChildFile ("cache");
        engine = new VendrilEngine (library.get(), cache);
        setting (settings->getEnableMasterRealtimeStretchingParameter(), false);
        engine->getLoopMixer().prepareToPlay (blockSize, VendrilEngine::engineSampleRate);

        // The load has ended when its change message arrives: the source has its length a
        // moment before the chain knows the sample's tempo.
        engine->getPrelistenChain().addChangeListener (&loads);
        engine->getPrelistenChain().requestSample ("vendril:Grooves/Loops/Keys_100_x.wav");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return loads.count > 0; }));
        EXPECT_EQ (engine->getPrelistenChain().getPrelistenSource().getTotalLength(), 44100);
    }

    ~PrelistenInTheMixer() override
    {
        engine->getPrelistenChain().removeChangeListener (&loads);
        engine->getLoopMixer().releaseResources();
        engine->detachLibraryDatabase();
    }

    static void setting (const hrbControllableAPI::ParameterPtr& parameter, double value) { parameter->getValue()->setFromDouble (value); }

    /** The channels of four mixer blocks into an output of numChannels that hold sound. */
    juce::Array<int> soundingChannels (int numChannels) const
    {
        juce::AudioBuffer<float> out (numChannels, 4 * blockSize);
        for (int block = 0; block < 4; ++block)
            engine->getLoopMixer().getNextAudioBlock ({ &out, block * blockSize, blockSize });

        juce::Array<int> sounding;
        for (int channel = 0; channel < numChannels; ++channel)
            if (out.getMagnitude (channel, 0, out.getNumSamples()) > 0.0f)
                sounding.add (channel);

        return sounding;
    }

    ScopedHome home;
    const VendrilSettings::Ptr settings = VendrilSettings::getInstance();
    LoadCounter loads;
    VendrilEngine::Ptr engine;
};

TEST_F (PrelistenInTheMixer, LandsOnItsBusWhileMultipleOutputsAreActiveAndOnBusZeroOtherwise)
{
    setting (settings->getPrelistenOutputBusParameter(), 3);

    EXPECT_EQ (soundingChannels (32), juce::Array<int> (6, 7));
    EXPECT_EQ (soundingChannels (4), juce::Array<int> (0, 1)) << "an output without the bus";

    setting (settings->getEnableMasterRealtimeStretchingParameter(), true);
    EXPECT_EQ (soundingChannels (32), juce::Array<int> (0, 1));
}

TEST_F (PrelistenInTheMixer, LevelZeroSilencesThePrelistenAndLeavesTheLoops)
{
    setting (settings->getPrelistenOutputBusParameter(), 3);
    LoopPlayer::playConstantSample (*engine, 0, 0.5f, 44100);
    ASSERT_EQ (soundingChannels (32), juce::Array<int> (0, 1, 6, 7));

    // The setting's range ends at -30 dB; level 0 goes straight into its stored value.
    hrbControllableLib::storedWordOf<double> (*settings->getPrelistenLevelParameter()->getValue())->store (0.0);
    EXPECT_EQ (soundingChannels (32), juce::Array<int> (0, 1));
}
/** The prelisten re-aligned in a mixer block while loop 4 plays, started by its key (so the
    first synced loop) or only playing (no loop synced). */
class PrelistenSyncInTheMixer : public PrelistenInTheMixer,
                                public ::testing::WithParamInterface<bool>
{
};

TEST_P (PrelistenSyncInTheMixer, StartsWhereTheFirstSyncedLoopStoodWhenTheBlockBegan)
{
    const bool keyed = GetParam();
    engine->getDispatcher().getParameter ("master.masterBpm")->getValue()->setFromDouble (120.0);
    LoopPlayer::playConstantSample (*engine, 4, 0.5f, 44100);

    if (keyed)
        engine->trigger (4, true, 1.0f);

    ASSERT_EQ (engine->getMasterChain().getTriggerSync().getFirstSyncedLoop(), keyed ? engine->getLoop (4) : nullptr);
    soundingChannels (2);

    auto& chain = engine->getPrelistenChain();
    const double loopBeats = engine->getLoop (4)->getPositionInBeats();
    ASSERT_GT (loopBeats, 0.0);
    chain.setSyncToMaster (true);
    ASSERT_TRUE (chain.needsResync());

    juce::AudioBuffer<float> out (2, blockSize);
    engine->getLoopMixer().getNextAudioBlock ({ &out, 0, blockSize });
    const auto mixed = chain.getPrelistenSource().getNextReadPosition();

    // The same block again, re-aligned by hand where the master stood.
    chain.resync (120.0, keyed ? loopBeats : 0.0);
    chain.getNextAudioBlock ({ &out, 0, blockSize });
    EXPECT_EQ (mixed, chain.getPrelistenSource().getNextReadPosition());
}

INSTANTIATE_TEST_SUITE_P (FirstSyncedLoop, PrelistenSyncInTheMixer, ::testing::Values (true, false),
                          [] (const auto& test) { return test.param ? std::string ("keyed") : std::string ("onlyPlaying"); });
} // namespace

/*
 * Checks how the loop mixer sums playing loops into output buses, each a pair of neighbouring
 * channels. A table covers the channel mapping alone, and the other tests render constant samples
 * and look at which channels carry sound. The fixture turns off master stretching, a setting
 * shared beyond one engine, because loops go to separate buses only while it is off. The mixer
 * must be prepared before it renders, and the fixture releases it afterwards.
 */
#include "tests/player/engine/EngineFixture.h"

#include "tests/support/AllocationCounter.h"

namespace
{
using namespace vendril::test;

struct BusCase
{
    int bus;
    bool multiple;
    int numChannels;
    // The output channel for scratch channel 0; scratch channel 1 goes to the next one.
    int expectedLeft;
};

class LoopMixerBus : public testing::TestWithParam<BusCase>
{
};

TEST_P (LoopMixerBus, MapsTheScratchPairOntoTheBusOrOntoBusZero)
{
    const auto c = GetParam();
    EXPECT_EQ (VendrilLoopMixer::busChannel (0, c.bus, c.multiple, VendrilEngine::numOutputBuses, c.numChannels), c.expectedLeft);
    EXPECT_EQ (VendrilLoopMixer::busChannel (1, c.bus, c.multiple, VendrilEngine::numOutputBuses, c.numChannels), c.expectedLeft + 1);
}

// Bus 3 starts at channel 2 * 3 = 6, which fits into 32 channels but not into 4, so there it falls
// back to 0. Bus 1 takes channels 2 and 3 and just fits into 4. A bus outside the range, or
// multiple outputs being off, also gives 0.
INSTANTIATE_TEST_SUITE_P (Table, LoopMixerBus,
                          testing::Values (BusCase { 3, true, 32, 6 }, BusCase { 3, true, 4, 0 }, BusCase { 1, true, 4, 2 },
                                           BusCase { 15, true, 32, 30 }, BusCase { 16, true, 32, 0 }, BusCase { -1, true, 32, 0 },
                                           BusCase { 3, false, 32, 0 }, BusCase { 0, true, 2, 0 }));

class LoopMixer : public EngineFixture
{
protected:
    // The members are initialised before this body runs, so wasStretching already holds the
    // earlier setting when it is switched off.
    LoopMixer() { stretching.getValue()->setFromBool (false); }
    ~LoopMixer() override
    {
        // The settings instance is shared, so a value left behind would reach later tests.
        stretching.getValue()->setFromBool (wasStretching);
        engine->getLoopMixer().releaseResources();
    }

    /** Renders blocks of the mixer into a buffer of the channels. */
    juce::AudioBuffer<float> render (int numChannels, int numBlocks, int size = blockSize) const
    {
        juce::AudioBuffer<float> out (numChannels, numBlocks * size);

        // The blocks are laid end to end, so the result is one continuous stretch of numBlocks *
        // size samples.
        for (int block = 0; block < numBlocks; ++block)
            engine->getLoopMixer().getNextAudioBlock ({ &out, block * size, size });

        return out;
    }

    static bool silent (const juce::AudioBuffer<float>& buffer, int channel)
    {
        // A range of zero also fits a constant signal, which is just what the test samples are, so
        // the first sample must be 0 as well.
        return buffer.findMinMax (channel, 0, buffer.getNumSamples()).getLength() == 0.0f
               && buffer.getSample (channel, 0) == 0.0f;
    }

    // Must stay declared before wasStretching, whose initialiser reads through this reference.
    hrbControllableAPI::Parameter& stretching { *VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter() };
    const bool wasStretching = stretching.getValue()->getAsBool();
};

TEST_F (LoopMixer, PutsALoopOnItsBusWhileMultipleOutputsAreActive)
{
    engine->getLoopMixer().prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    playConstantSample (4, 0.5f);
    loopParameter (4, "outputBus").getValue()->setFromInt (3);

    // Channel count and expected left channel. The same loop on bus 3 lands on 6 and 7 with 32
    // channels, and on 0 and 1 with 4.
    const std::pair<int, int> layouts[] = { { 32, 6 }, { 4, 0 } };

    for (const auto& [numChannels, left] : layouts)
    {
        const auto out = render (numChannels, 4);

        for (int channel = 0; channel < numChannels; ++channel)
            EXPECT_EQ (silent (out, channel), channel != left && channel != left + 1) << numChannels << " channels, channel " << channel;
    }

    // With stretching on, the bus setting has no effect and everything comes out on channels 0 and
    // 1.
    stretching.getValue()->setFromBool (true);
    EXPECT_FALSE (engine->multipleOutputsActive());
    const auto out = render (32, 4);

    for (int channel = 0; channel < 32; ++channel)
        EXPECT_EQ (silent (out, channel), channel > 1) << channel;
}

TEST_F (LoopMixer, AddsNothingForInactiveLoops)
{
    engine->getLoopMixer().prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    auto out = render (4, 1);
    out.applyGain (0.0f);
    out.setSample (0, 0, 1.0f); // the mixer clears what was there
    engine->getLoopMixer().getNextAudioBlock ({ &out, 0, blockSize });

    for (int channel = 0; channel < 4; ++channel)
        EXPECT_TRUE (silent (out, channel)) << channel;
}

TEST_F (LoopMixer, RendersABlockLargerThanPreparedAsTheSameBlocksInPieces)
{
    RenderCacheSettings cache;
    cache.folder = home.getChildFile ("twin");
    VendrilEngine::Ptr twin (new VendrilEngine (nullptr, cache));

    // Must be a multiple of blockSize, or the last piece below would run past the end of the
    // buffer.
    constexpr int large = 4 * VendrilLoopMixer::largestStretcherPull;
    juce::AudioBuffer<float> pieces (2, large), whole (2, large);

    // Both engines get the same preparation and sample, so the size of the blocks is the only
    // difference between the two renderings.
    for (auto* each : { engine.get(), twin.get() })
    {
        each->getLoopMixer().prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
        playConstantSample (*each, 1, 0.25f, 44100);
    }

    for (int start = 0; start < large; start += blockSize)
        engine->getLoopMixer().getNextAudioBlock ({ &pieces, start, blockSize });

    twin->getLoopMixer().getNextAudioBlock ({ &whole, 0, large });
    // The fixture releases only its own engine's mixer, so the twin's is released here.
    twin->getLoopMixer().releaseResources();

    // Two silent buffers would match too, so sound is required first.
    ASSERT_FALSE (silent (pieces, 0));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < large; ++i)
            ASSERT_EQ (whole.getSample (channel, i), pieces.getSample (channel, i)) << channel << ", " << i;
}

TEST_F (LoopMixer, AllocatesNothingWhileSeventyTwoLoopsPlay)
{
    constexpr int smallBlock = 64;
    engine->getLoopMixer().prepareToPlay (smallBlock, VendrilEngine::engineSampleRate);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
    {
        playConstantSample (slot, 0.01f, 4096);
        loopParameter (slot, "outputBus").getValue()->setFromInt (slot % VendrilEngine::numOutputBuses);
    }

    juce::AudioBuffer<float> out (VendrilEngine::numOutputChannels, smallBlock);
    // One block runs before counting starts, so anything set up on first use is left out. The
    // output buffer is allocated before that for the same reason.
    engine->getLoopMixer().getNextAudioBlock ({ &out, 0, smallBlock });
    ScopedAllocationCount allocations;

    // 1000 blocks take every loop of 4096 samples round 15 times.
    for (int block = 0; block < 1000; ++block)
        engine->getLoopMixer().getNextAudioBlock ({ &out, 0, smallBlock });

    EXPECT_EQ (allocations.count(), 0u);
    // Channel 30 is the left side of bus 15. Sound there shows that the loops really played during
    // the count.
    EXPECT_FALSE (silent (out, 2 * 15));
}

TEST_F (LoopMixer, ItsBusesReachTheEngineOutputThroughANeutralMaster)
{
    // Unlike the tests above, this one renders through the engine's whole output, so the master
    // stage must leave the buses apart: bus 3 still arrives on 6 and 7 alone.
    auto& output = *engine->getAudioSource();
    output.prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    playConstantSample (4, 0.5f);
    loopParameter (4, "outputBus").getValue()->setFromInt (3);
    juce::AudioBuffer<float> out (VendrilEngine::numOutputChannels, blockSize);

    for (int block = 0; block < 4; ++block)
        output.getNextAudioBlock ({ &out, 0, blockSize });

    for (int channel = 0; channel < VendrilEngine::numOutputChannels; ++channel)
        EXPECT_EQ (silent (out, channel), channel != 6 && channel != 7) << channel;

    output.releaseResources();
}
} // namespace

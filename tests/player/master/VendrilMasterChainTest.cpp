/*
 * A master chain is rendered over a ramp source, so that the output shows which input samples were
 * heard and in what order. The plain tests check its parameters and the block sizes it asks of its
 * source. The flush tests run two chains through the same steps: one calls flushReadAhead, while
 * on the other the test drains and resets the stretcher by hand. The crossfade computed from the
 * second chain's pieces must equal the first chain's output, so both have to receive the same
 * renders in the same order.
 */
#include "player/master/VendrilMasterChain.h"

#include "framework/audio/AudioSourceProviderAdapter.h"
#include "tests/player/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A root that writes a ramp (each sample its running index, scaled) and records the block
    sizes it is asked for. */
struct RampSource final : juce::AudioSource
{
    // Preparing and releasing leave the running index alone, so the ramp goes on across a second
    // prepareToPlay.
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        requests.push_back (info.numSamples);

        // The index advances once per frame, giving the channels the same value, and runs on from
        // call to call, so a skipped or repeated piece shows as a jump. Dividing by 4096, a power
        // of two, loses no precision.
        for (int i = 0; i < info.numSamples; ++i, ++next)
            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                info.buffer->setSample (channel, info.startSample + i, static_cast<float> (next) / 4096.0f);
    }

    std::vector<int> requests;
    int next = 0;
};

/** A chain of an engine of its own over a ramp in place of the engine's mixer. */
struct MasterChain : vendril::test::EngineFixture
{
    MasterChain()
    {
        // Room for 64 entries keeps push_back from allocating until that many blocks have been
        // recorded.
        requests.reserve (64);
        chain->prepareToPlay (512, 44100.0);
    }

    ~MasterChain() override { chain->releaseResources(); }

    hrbControllableAPI::Parameter& master (const char* name) const
    {
        auto* found = chain->getControllable()->getParameter (name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    // The order of these members matters: the adapter refers to the ramp and the chain is built on
    // the adapter, and destruction runs in reverse, so the chain's own reference goes first.
    RampSource ramp;
    std::vector<int>& requests = ramp.requests;
    hrbControllableAudio::AudioSourceProviderPtr root { new hrbControllableAudio::AudioSourceProviderAdapter (ramp, false) };
    juce::ReferenceCountedObjectPtr<VendrilMasterChain> chain { new VendrilMasterChain (*engine, *root) };
};

struct OwnParameterCase
{
    const char* name;
    const char* value;
    bool saved;
    // A maximum of 0 marks a parameter whose range is not checked.
    double minimum, maximum;
};

TEST_F (MasterChain, LeadsItsListWithItsOwnParametersAndTheirRangesAndSavedFlags)
{
    const OwnParameterCase table[] = { { "triggerPlayMode", "0", false, 0, 0 },
                                       { "triggerPlayModeAvailable", "1", false, 0, 0 },
                                       { "masterBpm", "0", true, 30, 300 },
                                       { "outputBpm", "0", true, 30, 300 },
                                       { "renderTrigger", "0", true, 0, 0 } };
    const auto& list = chain->getControllable()->getParameters();
    ASSERT_GT (list.size(), static_cast<int> (std::size (table)));

    // The table index is also the list index, so the order of these parameters is tested along
    // with their values.
    for (int i = 0; i < static_cast<int> (std::size (table)); ++i)
    {
        const auto& c = table[i];
        auto& parameter = *list[i];
        EXPECT_EQ (parameter.getName(), c.name);
        EXPECT_EQ (parameter.getValue()->getAsDouble(), juce::String (c.value).getDoubleValue()) << c.name;
        EXPECT_EQ (! parameter.isExcludedFromState(), c.saved) << c.name;

        if (c.maximum > 0)
        {
            EXPECT_EQ (parameter.getMinimum()->getAsDouble(), c.minimum) << c.name;
            EXPECT_EQ (parameter.getMaximum()->getAsDouble(), c.maximum) << c.name;
        }
    }

    EXPECT_EQ (master ("triggerPlayModeAvailable").getDefaultValue()->getAsBool(), true);
    EXPECT_EQ (master ("kelvaneProcMode").getValue()->getAsString(), "Pro");
    EXPECT_EQ (master ("gain").getMinimum()->getAsDouble(), VendrilMasterChain::minimumGain);
    EXPECT_TRUE (master ("detectClipping").getValue()->getAsBool());
    // These two lookups are checks in themselves, as master() reports a failure when the name is
    // not found.
    master ("gainDb");
    master ("clipping");
    EXPECT_EQ (chain->getControllable()->getParameter ("maxBlockSize"), nullptr);
}

TEST_F (MasterChain, RendersTheMixPlainlyInPiecesOfTheLimitedSize)
{
    juce::AudioBuffer<float> out (2, 512);
    chain->getNextAudioBlock ({ &out, 0, 512 });

    // A request for 512 samples reaches the source as four of 128; the unbroken ramp below shows
    // that the pieces are joined in order.
    EXPECT_EQ (requests, (std::vector<int> { 128, 128, 128, 128 }));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ (out.getSample (channel, i), static_cast<float> (i) / 4096.0f) << channel << ", " << i;

    // Without stretching, nothing is held ahead, so there is nothing to flush.
    EXPECT_EQ (chain->flushReadAhead(), 0);
}

/** Two chains over two ramps of the engine, rendered alike: one flushes, the other renders the
    parts of a flush separately (the stretcher drained with silence, then reset) as the reference. */
struct MasterFlush : MasterChain
{
    MasterFlush()
    {
        for (auto* c : { chain.get(), twin.get() })
        {
            c->prepareToPlay (512, 44100.0);
            c->getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
            c->getTimeStretchSource().getParameter ("stretchFactor")->getValue()->setFromDouble (1.2);
        }
    }

    // The twin is destroyed before the base destructor runs, so it has to be released here; the
    // base releases the chain.
    ~MasterFlush() override { twin->releaseResources(); }

    // Returning the left channel is enough, as the ramp is the same in both.
    static std::vector<float> render (VendrilMasterChain& c, int n)
    {
        juce::AudioBuffer<float> out (2, n);
        out.clear();
        c.getNextAudioBlock ({ &out, 0, n });
        return { out.getReadPointer (0), out.getReadPointer (0) + n };
    }

    /** The twin's part of a flush: what its stretcher still gives when fed silence. */
    std::vector<float> drainTwin()
    {
        // The order matters: the held samples have to be rendered out before reset drops them, and
        // silence has to be off again before the next render, which must start from real input.
        twin->getTimeStretchSource().setFeedSilence (true);
        auto drained = render (*twin, VendrilMasterChain::crossfadeLength);
        twin->getTimeStretchSource().setFeedSilence (false);
        twin->getTimeStretchSource().reset();
        return drained;
    }

    void renderBoth (int blocks)
    {
        // Equal renders bring both stretchers to the same state, which makes the twin's output
        // usable as a reference.
        for (int i = 0; i < blocks; ++i)
        {
            render (*chain, 512);
            render (*twin, 512);
        }
    }

    int readAhead() const { return juce::roundToInt (chain->getTimeStretchSource().getParameter ("kelvaneReadAhead")->getValue()->getAsDouble()); }

    RampSource twinRamp;
    hrbControllableAudio::AudioSourceProviderPtr twinRoot { new hrbControllableAudio::AudioSourceProviderAdapter (twinRamp, false) };
    juce::ReferenceCountedObjectPtr<VendrilMasterChain> twin { new VendrilMasterChain (*engine, *twinRoot) };
};

// The tests scale this by 1 plus the size of the sample, so an expected value of 1 may be off by
// 2e-5.
constexpr float sampleTolerance = 1e-5f;

// The gain is 0 at i = 0 and would reach 1 only at crossfadeLength, one past the last faded
// sample. The first sample after a flush is therefore the drained output alone.
float fadeIn (int i) { return static_cast<float> (i) / VendrilMasterChain::crossfadeLength; }

TEST_F (MasterFlush, TheNextOutputFadesInOverTheDrainedOutputFadingOut)
{
    renderBoth (8);
    const int held = readAhead();
    ASSERT_GT (held, 0);

    // The flush returns how many samples were held ahead, and the read-ahead drops to 0 at once,
    // before anything more is rendered.
    EXPECT_EQ (chain->flushReadAhead(), held);
    EXPECT_EQ (readAhead(), 0);
    const auto out = render (*chain, 512);

    const auto drained = drainTwin();
    const auto fresh = render (*twin, 512);

    for (int i = 0; i < 512; ++i)
    {
        // The two gains add up to 1 at each sample; past the crossfade only the restarted output
        // is left.
        const float expected = i < VendrilMasterChain::crossfadeLength ? fresh[i] * fadeIn (i) + drained[i] * (1.0f - fadeIn (i)) : fresh[i];
        ASSERT_NEAR (out[i], expected, sampleTolerance * (1.0f + std::abs (expected))) << i;
    }
}

TEST_F (MasterFlush, ASecondFlushSoonAfterHoldsTheRestOfTheFirstExactlyOnce)
{
    constexpr int gap = 10, length = VendrilMasterChain::crossfadeLength;
    renderBoth (8);
    ASSERT_GT (chain->flushReadAhead(), 0);
    const auto between = render (*chain, gap);
    // The ten samples rendered since the first flush are enough for the restarted stretcher to
    // hold samples ahead again, so this flush also has something to drain.
    ASSERT_GT (chain->flushReadAhead(), 0);
    const auto out = render (*chain, 512);

    // The twin repeats the chain's steps in the same order: drain, 10 samples, drain, 512 samples.
    // Each drain resets the stretcher, so swapping two steps would change what follows.
    const auto first = drainTwin();
    const auto freshBetween = render (*twin, gap);
    const auto second = drainTwin();
    const auto fresh = render (*twin, 512);

    std::vector<float> firstFade (length), secondFade (length);

    // The whole first fade is kept, as its first 10 values go into the samples in between and the
    // rest into the second drain.
    for (int i = 0; i < length; ++i)
        firstFade[i] = first[i] * (1.0f - fadeIn (i));

    for (int i = 0; i < gap; ++i)
        ASSERT_NEAR (between[i], freshBetween[i] * fadeIn (i) + firstFade[i], sampleTolerance * (1.0f + std::abs (between[i]))) << i;

    // The second drain carries what is left of the first crossfade, then fades out as a whole.
    for (int i = 0; i < length; ++i)
    {
        // k is the place in the first crossfade, 10 samples further on than i. At i = 0 the second
        // drain is still at gain 10 / length, with firstFade[10] added; from i = length - 10 on,
        // the first crossfade is over and the second drain stands alone.
        const int k = gap + i;
        const float drained = k < length ? second[i] * fadeIn (k) + firstFade[k] : second[i];
        secondFade[i] = drained * (1.0f - fadeIn (i));
    }

    for (int i = 0; i < 512; ++i)
    {
        // What the second flush kept already has its fade-out applied, so it is added as it is and
        // not scaled again.
        const float expected = i < length ? fresh[i] * fadeIn (i) + secondFade[i] : fresh[i];
        ASSERT_NEAR (out[i], expected, sampleTolerance * (1.0f + std::abs (expected))) << i;
    }
}
} // namespace

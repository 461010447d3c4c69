/*
 * Checks how a chain connects its stages, renders through them and finds parameters along them.
 * Data is pulled: the chain asks its last stage for a block, each stage asks its input, and the
 * root fills the buffer that the stages then change in place. Parameters are looked up in the same
 * direction, from a stage towards the root. The later tests cover seeking through a positionable
 * proxy and a derived chain whose overrides must be reached from the base class.
 */
#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "tests/framework/support/AudioTestSources.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAudio;
using hrbControllableLib::ParameterTypes;
using vendril::test::AddingSource;
using vendril::test::CountingSource;

/** A chainable stage with parameters that remembers how it was connected. */
class RecordingStage final : public ChainableAudioSourceProvider, public hrbControllableLib::BasicControllable
{
public:
    explicit RecordingStage (std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            addParameter (ParameterTypes::floatType().createParameter (name).get());
    }

    juce::AudioSource* getAudioSource() override { return &source; }
    bool hasControllable() override { return true; }
    // The stage is its own controllable, so its parameters are the ones that upstream lookup and
    // the chain's dispatching controllable find.
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    AudioSourceChain* lastChain = nullptr;
    AudioSourceProvider* lastInput = nullptr;
    int changes = 0;
    AddingSource source { 0.0f };

protected:
    // Keeps only the newest connection. A disconnect arrives through this method too, with null
    // for both chain and input.
    void inputChanged (AudioSourceChain* changedChain, AudioSourceProvider*, AudioSourceProvider* newInput) override
    {
        lastChain = changedChain;
        lastInput = newInput;
        ++changes;
    }
};

class Chains : public ::testing::Test
{
protected:
    // The order of these members matters: the chain's initializer dereferences the strategy, and
    // the block points at the buffer.
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain { new AudioSourceChain (*strategy, nullptr) };
    juce::AudioBuffer<float> buffer { 2, 32 };
    const juce::AudioSourceChannelInfo block { &buffer, 0, 32 };
};

TEST_F (Chains, WithoutASourceTheBlockIsSilent)
{
    buffer.applyGain (0.0f);
    // Leaves a trace in an otherwise silent buffer. The magnitude of zero below then proves that
    // the chain clears the block instead of leaving it untouched.
    buffer.setSample (0, 3, 0.7f);
    chain->getNextAudioBlock (block);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
    // Without a source the timeline stands still, so events do not come due while nothing plays.
    EXPECT_EQ (chain->getEventQueue()->getTimeline().getCurrentTime(), 0.0);
}

TEST_F (Chains, AdapterStagesWorkInPlaceOnTheirInputsOutput)
{
    CountingSource root;
    AddingSource plusHundred (100.0f), plusThousand (1000.0f);
    chain->setRootAudioSource (root, false);
    chain->getNextAudioBlock (block);
    EXPECT_EQ (buffer.getSample (1, 31), 32.0f) << "a chain without stages renders its root";

    chain->appendAudioSource (plusHundred, false);
    chain->appendAudioSource (plusThousand, false);
    chain->getNextAudioBlock (block);

    // The root goes on counting from its first block of 32, so its next sample is 33, and 33 + 100
    // + 1000 = 1133.
    EXPECT_EQ (buffer.getSample (0, 0), 1133.0f);
    EXPECT_EQ (root.calls, 2) << "the last stage pulls the rest through its input";
    EXPECT_EQ (chain->getEventQueue()->getTimeline().getCurrentTime(), 64.0);
}

TEST_F (Chains, UpstreamLookupFindsTheNearestStageAndDestructionDisconnects)
{
    CountingSource source;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> rootParameters (new hrbControllableLib::BasicControllable());
    juce::ReferenceCountedObjectPtr<RecordingStage> first (new RecordingStage ({ "gain", "pan" }));
    juce::ReferenceCountedObjectPtr<RecordingStage> second (new RecordingStage ({ "gain" }));
    juce::ReferenceCountedObjectPtr<RecordingStage> last (new RecordingStage ({ "cutoff" }));
    chain->setRootAudioSource (source, false);
    chain->appendProvider (*first);
    chain->appendProvider (*second);
    chain->appendProvider (*last);

    EXPECT_EQ (last->lastChain, chain.get());
    EXPECT_EQ (last->lastInput, second.get());
    // Both earlier stages have a "gain"; the search goes from the last stage towards the root and
    // stops at the second. "pan" is missing there, so the search goes on to the first.
    EXPECT_EQ (last->findParameterUpstream ("gain"), second->getParameter ("gain"));
    EXPECT_EQ (last->findParameterUpstream ("pan"), first->getParameter ("pan"));
    EXPECT_EQ (last->findParameterUpstream ("cutoff"), nullptr) << "the stage's own parameters are not searched";

    auto* dispatching = chain->getControllable();
    ASSERT_NE (dispatching, nullptr);
    EXPECT_NE (dispatching->getParameter ("cutoff"), nullptr);
    // The stages hold four parameters, but the two named "gain" show up as one.
    EXPECT_EQ (dispatching->getParameters().size(), 3);

    // Drops the test's reference to the chain. The stages live on through their own pointers, so
    // they can show that the chain told them about its end.
    chain = nullptr;
    EXPECT_EQ (last->lastChain, nullptr);
    EXPECT_EQ (last->lastInput, nullptr);
    EXPECT_EQ (first->getInput(), nullptr);
}

TEST_F (Chains, SeekingThroughTheProxyAppliesAtTheNextBlock)
{
    auto* memory = new MemoryAudioSource();
    auto* samples = new juce::AudioBuffer<float> (1, 1000);

    // Each sample holds its own index, so a rendered value tells the position it was read from.
    for (int i = 0; i < 1000; ++i)
        samples->setSample (0, i, static_cast<float> (i));

    memory->setBuffer (samples, false);
    chain->setRootAudioSource (*memory, true);
    chain->createPositionableProxy();
    auto* proxy = chain->getPositionableSource();
    ASSERT_NE (proxy, nullptr);
    EXPECT_EQ (chain->getAudioSource(), proxy);
    EXPECT_EQ (proxy->getTotalLength(), 1000);

    // The proxy's own position; the dispatching controllable shows the root's under that name.
    auto* position = dynamic_cast<hrbControllableAPI::Controllable&> (*proxy).getParameter ("nextReadPosition");
    ASSERT_NE (position, nullptr);
    // Setting the parameter only leaves a request. The proxy passes it on to the memory source
    // when it renders, so the source's position changes between blocks and not in the middle of
    // one.
    position->getValue()->setFromInt (500);
    EXPECT_EQ (memory->getNextReadPosition(), 0) << "not before the next block";

    proxy->getNextAudioBlock (block);
    EXPECT_EQ (buffer.getSample (0, 0), 500.0f);
    // 500 plus the 32 samples of the block.
    EXPECT_EQ (position->getValue()->getAsInt(), 532);

    auto* longer = new juce::AudioBuffer<float> (1, 2000);
    memory->setBuffer (longer, true);
    // The proxy follows a buffer exchanged underneath it: both its length and the maximum of its
    // position parameter change without a new proxy.
    EXPECT_EQ (proxy->getTotalLength(), 2000);
    EXPECT_EQ (position->getMaximum()->getAsInt(), 2000);
    memory->setBuffer (nullptr, true);
}

/** A chain that puts a gain-like stage of its own after everything appended to it and keeps a
    journal of the building operations it saw, as a crossfading chain would. */
class WrappingChain final : public AudioSourceChain
{
public:
    using AudioSourceChain::AudioSourceChain;

    void setRootProvider (AudioSourceProvider& provider) override
    {
        journal.add ("root");
        AudioSourceChain::setRootProvider (provider);
    }

    void setRootAudioSource (juce::AudioSource& source, bool owned) override
    {
        journal.add ("rootSource");
        AudioSourceChain::setRootAudioSource (source, owned);
    }

    void appendProvider (ChainableAudioSourceProvider& provider) override
    {
        journal.add ("append");
        AudioSourceChain::appendProvider (provider);
    }

    void appendAudioSource (juce::AudioSource& source, bool owned) override
    {
        journal.add ("appendSource");
        AudioSourceChain::appendAudioSource (source, owned);
        // The qualified call avoids entering this override again, which would append without end.
        // The base still goes through the virtual appendProvider, so this second source leaves an
        // "append" in the journal as well.
        AudioSourceChain::appendAudioSource (plusTen, false);
    }

    void createPositionableProxy() override
    {
        journal.add ("proxy");
        AudioSourceChain::createPositionableProxy();
    }

    juce::StringArray journal;
    AddingSource plusTen { 10.0f };
};

TEST_F (Chains, BuildingThroughTheBaseReachesADerivedChainsOverrides)
{
    juce::AudioBuffer<float> silence (2, 100);
    silence.clear();
    const juce::ReferenceCountedObjectPtr<WrappingChain> wrapping (new WrappingChain (*strategy, nullptr));
    // All building below goes through this reference, so an override is reached only if the method
    // is virtual in the base.
    AudioSourceChain& base = *wrapping;

    auto* memory = new MemoryAudioSource();
    memory->setBuffer (&silence, false);
    AddingSource plusHundred (100.0f);
    const juce::ReferenceCountedObjectPtr<RecordingStage> stage (new RecordingStage ({ "cutoff" }));

    base.setRootAudioSource (*memory, true);
    base.appendAudioSource (plusHundred, false);

    buffer.clear();
    base.getNextAudioBlock (block);
    // The memory source is silent, so the sample is 0 + 100 + 10.
    EXPECT_EQ (buffer.getSample (0, 0), 110.0f) << "the derived chain's own stage runs after the appended one";

    base.appendProvider (*stage);
    base.createPositionableProxy();
    // The pointer passed to a stage is the derived chain itself, not some inner chain.
    EXPECT_EQ (stage->lastChain, wrapping.get());

    // The adapters of sources go through the overridable setRootProvider and appendProvider too.
    EXPECT_EQ (wrapping->journal.joinIntoString (" "), "rootSource root appendSource append append append proxy");
}
} // namespace

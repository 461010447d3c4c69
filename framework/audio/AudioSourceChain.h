#pragma once

#include "framework/audio/AudioEventQueue.h"
#include "framework/audio/AudioSourceProviderAdapter.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/forwarding/DispatchingControllable.h"

namespace hrbControllableAudio
{
/** A root node run through appended stages, rendering each block in segments cut at the due
    events of its queue, so that events take effect at their sample. It shows the parameters of
    all its members through one dispatching controllable, and is a node itself. Built while it is
    not playing; rendering allocates nothing and takes only the queue's short lock. */
class AudioSourceChain : public juce::AudioSource,
                         public AudioSourceProvider,
                         public hrbControllableLib::TargetProvider
{
public:
    class PositionableProxy;

    /** A chain with an event queue over the timeline (a sample timeline when null) and a
        dispatching controllable over the strategy. */
    AudioSourceChain (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline);

    /** A chain without events; createEventDispatch must come before events or rendering. */
    AudioSourceChain();

    ~AudioSourceChain() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** Renders the block up to each due event, fires it, and renders the rest. A chain whose
        source is missing outputs silence. Past limits::eventsPerInstant events at one instant
        the rest of the block renders without events (noted in the fault log), so a block always
        ends. Never allocates. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The building operations are virtual so that a chain with stages of its own (a crossfading
        chain, say) can wrap or redirect what is appended. */
    virtual void setRootProvider (AudioSourceProvider& provider);
    virtual void setRootAudioSource (juce::AudioSource& source, bool owned);
    virtual void appendProvider (ChainableAudioSourceProvider& provider);
    virtual void appendAudioSource (juce::AudioSource& source, bool owned);
    virtual void createPositionableProxy();
    virtual void createEventDispatch (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline);

    void addEvent (AbstractAudioEvent& event);
    AudioEventQueue* getEventQueue() const noexcept { return queue.get(); }
    double getSampleRate() const noexcept { return sampleRate; }

    juce::AudioSource* getAudioSource() override;
    bool hasControllable() override { return dispatching != nullptr; }
    hrbControllableAPI::Controllable* getControllable() override { return dispatching.get(); }
    bool isPositionable() override { return root != nullptr && root->isPositionable(); }
    juce::PositionableAudioSource* getPositionableSource() override;

    const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& getTargets() override { return controllables; }

protected:
    /** Renders numSamples from the region's start and advances the timeline by them. */
    virtual void renderSegment (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info, int numSamples);

    /** Runs the event; the reference that came with it is released off the audio thread when it
        is the last. */
    virtual void fireEvent (AbstractAudioEvent& event, juce::AudioSource& source);

    virtual void eventAdded (AbstractAudioEvent&) {}
    virtual void segmentRendered (int) {}

    /** The controllable that publishes the chain's parameters, where a derived chain adds its
        own; null before the event dispatch exists. */
    hrbControllableLib::DispatchingControllable* getDispatchingControllable() const noexcept { return dispatching.get(); }

private:
    void addControllableOf (AudioSourceProvider& provider);

    AudioSourceProviderPtr root;
    juce::ReferenceCountedArray<ChainableAudioSourceProvider> appended;
    AudioEventQueuePtr queue;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DispatchingControllable> dispatching;
    juce::ReferenceCountedArray<hrbControllableAPI::Controllable> controllables;
    double sampleRate = 0.0;
    juce::ReferenceCountedObjectPtr<PositionableProxy> proxy;
};

/** A seekable view of a whole chain: "nextReadPosition" (at most "totalLength") steers the last
    positionable stage, or the root, and reports its position after every block. The root must
    have a positionable source and a "totalLength" parameter. */
class AudioSourceChain::PositionableProxy final : public juce::PositionableAudioSource,
                                                  public hrbControllableLib::BasicControllable,
                                                  public hrbControllableAPI::ParameterChangeListener
{
public:
    explicit PositionableProxy (AudioSourceChain& chain);
    ~PositionableProxy() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override { chain.releaseResources(); }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 position) override;
    juce::int64 getNextReadPosition() const override { return steered->getNextReadPosition(); }
    juce::int64 getTotalLength() const override { return steered->getTotalLength(); }
    bool isLooping() const override { return steered->isLooping(); }
    void setLooping (bool shouldLoop) override { steered->setLooping (shouldLoop); }

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    void reportPosition();

    AudioSourceChain& chain;
    juce::PositionableAudioSource* steered = nullptr;
    hrbControllableAPI::ParameterPtr rootTotalLength;
    hrbControllableHandle::IntParamDefHandle nextReadPosition { "nextReadPosition" };
    hrbControllableHandle::IntParamDefHandle totalLength { "totalLength" };
};
} // namespace hrbControllableAudio

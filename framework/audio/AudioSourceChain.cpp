/*
 * Renders a chain by pulling on its last stage, which draws on the nodes before it, and cuts a
 * block wherever the queue reports a due event. Rendering a segment moves the timeline, and the
 * next query to the queue is measured from there, so the order render, advance, fire decides the
 * sample at which an event acts. Setup has an order too: the root comes before the stages, and
 * both before the proxy, which picks the source it steers once, at construction.
 */
#include "framework/audio/AudioSourceChain.h"

#include "framework/audio/AudioEventFaultLog.h"
#include "framework/audio/AudioLimits.h"
#include "framework/lib/notification/DeferredReleaseQueue.h"

namespace hrbControllableAudio
{
using namespace hrbControllableAPI;

AudioSourceChain::AudioSourceChain (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline)
{
    // A virtual call made during construction reaches this class's version, so an override in a
    // derived chain does not run from here.
    createEventDispatch (strategy, timeline);
}

AudioSourceChain::AudioSourceChain() = default;

AudioSourceChain::~AudioSourceChain()
{
    // A stage may be referenced elsewhere and outlive the chain, and it holds the chain as a plain
    // pointer that must be cleared.
    for (auto* provider : appended)
        provider->disconnect (this);
}

void AudioSourceChain::createEventDispatch (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline)
{
    queue = new AudioEventQueue (timeline);
    dispatching = new hrbControllableLib::DispatchingControllable (strategy, this);
}

void AudioSourceChain::addControllableOf (AudioSourceProvider& provider)
{
    // An adapter returns itself from getControllable even when its source has no parameters, so
    // hasControllable decides.
    if (provider.hasControllable())
        controllables.add (provider.getControllable());
}

void AudioSourceChain::setRootProvider (AudioSourceProvider& provider)
{
    // Takes a reference before connect runs, which keeps a newly made adapter alive.
    root = &provider;
    provider.connect (this, nullptr);
    addControllableOf (provider);
}

void AudioSourceChain::setRootAudioSource (juce::AudioSource& source, bool owned)
{
    setRootProvider (*new AudioSourceProviderAdapter (source, owned));
}

void AudioSourceChain::appendProvider (ChainableAudioSourceProvider& provider)
{
    jassert (root != nullptr);
    // Read before the new stage is added, or the stage would become its own input: after root, A
    // and B, a new C gets B.
    AudioSourceProvider* input = appended.isEmpty() ? root.get() : appended.getLast().get();
    provider.connect (this, input);
    appended.add (&provider);
    addControllableOf (provider);
}

void AudioSourceChain::appendAudioSource (juce::AudioSource& source, bool owned)
{
    appendProvider (*new ChainableAudioSourceProviderAdapter (source, owned));
}

void AudioSourceChain::createPositionableProxy()
{
    proxy = new PositionableProxy (*this);
    controllables.add (proxy.get());
}

void AudioSourceChain::addEvent (AbstractAudioEvent& event)
{
    queue->addEvent (event);
    controllables.add (&event);
    eventAdded (event);
}

juce::AudioSource* AudioSourceChain::getAudioSource()
{
    if (proxy != nullptr)
        return proxy.get();

    return this;
}

juce::PositionableAudioSource* AudioSourceChain::getPositionableSource()
{
    return proxy.get();
}

void AudioSourceChain::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    if (root != nullptr)
        if (auto* source = root->getAudioSource())
            source->prepareToPlay (samplesPerBlockExpected, rate);

    for (auto* provider : appended)
        if (auto* source = provider->getAudioSource())
            source->prepareToPlay (samplesPerBlockExpected, rate);

    sampleRate = rate;
}

void AudioSourceChain::releaseResources()
{
    if (root != nullptr)
        if (auto* source = root->getAudioSource())
            source->releaseResources();

    for (auto* provider : appended)
        if (auto* source = provider->getAudioSource())
            source->releaseResources();
}

void AudioSourceChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* source = root != nullptr ? root->getAudioSource() : nullptr;

    // When the last stage has no source the block is silent, even if the root has one.
    if (source != nullptr && ! appended.isEmpty())
        source = appended.getObjectPointerUnchecked (appended.size() - 1)->getAudioSource();

    // Whatever the buffer held (host input, an earlier block) must not go out.
    if (source == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    juce::AudioSourceChannelInfo region (info);

    // Every pass renders at least one sample or fires one event at the current instant, and an
    // instant takes at most limits::eventsPerInstant events: a block ends after at most
    // (block size + 1) × that many passes, whatever the events do to the timeline.
    int firedAtThisInstant = 0;

    // With a sample timeline at 0, a block of 512 and events at 100 and 300, the offsets are 100
    // and then 200, as the first segment has moved the clock; the last 212 samples are rendered
    // after the loop.
    while (region.numSamples > 0)
    {
        int offset = -1;
        auto* event = queue != nullptr ? queue->nextDueEvent (offset) : nullptr;

        // An event at the very end of the block, offset 512 of 512, waits for the next block,
        // where its offset is 0. The reference handed out with it is given back all the same.
        if (event == nullptr || offset >= region.numSamples)
        {
            if (event != nullptr)
                hrbControllableLib::DeferredReleaseQueue::getInstance().release (*event);

            break;
        }

        if (offset > 0)
        {
            renderSegment (*source, region, offset);
            region.startSample += offset;
            region.numSamples -= offset;
            firedAtThisInstant = 0;
        }

        if (firedAtThisInstant == limits::eventsPerInstant)
        {
            // The events send the time back to themselves: the rest of the block plays without
            // them, and the next block tries again.
            AudioEventFaultLog::noteDropped (AudioEventFaultLog::Fault::endlessInstant, event->getPriority(), event->getTime());
            hrbControllableLib::DeferredReleaseQueue::getInstance().release (*event);
            break;
        }

        ++firedAtThisInstant;
        fireEvent (*event, *source);
    }

    if (region.numSamples > 0)
        renderSegment (*source, region, region.numSamples);
}

void AudioSourceChain::renderSegment (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info, int numSamples)
{
    juce::AudioSourceChannelInfo segment (info);
    segment.numSamples = numSamples;
    source.getNextAudioBlock (segment);

    if (queue != nullptr)
        queue->getTimeline().advance (numSamples);

    segmentRendered (numSamples);
}

void AudioSourceChain::fireEvent (AbstractAudioEvent& event, juce::AudioSource& source)
{
    // Runs before the release, so the event stays alive even if its run takes it out of the queue.
    event.run (&source);
    hrbControllableLib::DeferredReleaseQueue::getInstance().release (event);
}

AudioSourceChain::PositionableProxy::PositionableProxy (AudioSourceChain& owner) : chain (owner)
{
    steered = chain.root->getPositionableSource();

    if (auto* controllable = chain.root->hasControllable() ? chain.root->getControllable() : nullptr)
        rootTotalLength = controllable->getParameter ("totalLength");

    // Searched from the end: with a positionable root, a positionable A and a plain B after it, A
    // is steered.
    for (int i = chain.appended.size(); --i >= 0;)
    {
        if (auto* provider = chain.appended.getObjectPointerUnchecked (i); provider->isPositionable())
        {
            steered = provider->getPositionableSource();
            break;
        }
    }

    jassert (steered != nullptr);

    addParameter (&nextReadPosition.getParameterDef(), true);
    addParameter (&totalLength.getParameterDef(), true);
    nextReadPosition.minimum.set (0);
    totalLength.set (static_cast<int> (steered->getTotalLength()));
    nextReadPosition.getParameterDef().getMaximum()->replaceWith (
        new hrbControllableLib::ForwardingIntParameterValue (&nextReadPosition.getParameterDef(), *totalLength.getParameter().getValue()));

    if (rootTotalLength != nullptr)
        rootTotalLength->addListener (this, true);
}

AudioSourceChain::PositionableProxy::~PositionableProxy()
{
    if (rootTotalLength != nullptr)
        rootTotalLength->removeListener (this, true);
}

void AudioSourceChain::PositionableProxy::reportPosition()
{
    nextReadPosition.getDirect()->store (static_cast<int> (steered->getNextReadPosition()), std::memory_order_relaxed);
    nextReadPosition.getParameter().notifyListeners (false);
}

void AudioSourceChain::PositionableProxy::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    chain.prepareToPlay (samplesPerBlockExpected, newSampleRate);
    totalLength.set (static_cast<int> (steered->getTotalLength()));
    // Brings the stored position in line with the source; otherwise the next block would take the
    // difference for a seek.
    nextReadPosition.getDirect()->store (static_cast<int> (steered->getNextReadPosition()), std::memory_order_relaxed);
}

void AudioSourceChain::PositionableProxy::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // A mismatch is read as a seek request: with the source at 1024 and 48000 written to the
    // parameter, the source jumps to 48000 before the block renders, and the new position is
    // reported after it.
    if (const int wanted = nextReadPosition.getDirect()->load (std::memory_order_relaxed); wanted != steered->getNextReadPosition())
        steered->setNextReadPosition (wanted);

    chain.getNextAudioBlock (info);
    reportPosition();
}

void AudioSourceChain::PositionableProxy::setNextReadPosition (juce::int64 position)
{
    // The parameter must follow at once, or the next block would read its old value as a request
    // and jump back.
    steered->setNextReadPosition (position);
    reportPosition();
}

void AudioSourceChain::PositionableProxy::parameterChanged (ParameterPtr)
{
    // The trigger is the root's length, but the value comes from the steered source, which may be
    // a later stage with a length of its own.
    totalLength.getDirect()->store (static_cast<int> (steered->getTotalLength()), std::memory_order_relaxed);
    totalLength.getParameter().notifyListeners (false);
}
} // namespace hrbControllableAudio

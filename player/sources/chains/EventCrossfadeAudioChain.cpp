#include "player/sources/chains/EventCrossfadeAudioChain.h"

#include "player/sources/chains/CrossfadableFilterSourceAdapter.h"
#include "player/sources/chains/CrossfadableRootSourceAdapter.h"

namespace hrbControllableAudio
{
namespace
{
/** The view through which a stage is memorized and restored, or null when there is nothing to
    memorize: the stage is not crossfadeable, or it is an adapter around a source that is not. */
CrossfadeableSource* crossfadeableViewOf (AudioSourceProvider& provider)
{
    auto* view = dynamic_cast<CrossfadeableSource*> (&provider);

    if (auto* forwarding = dynamic_cast<ForwardingCrossfadeableSource*> (view); forwarding != nullptr && ! forwarding->forwardsToASource())
        return nullptr;

    return view;
}

void beginMemorizing (CrossfadeableSource& view)
{
    view.setMemorizing (true);
    view.memorizeState();
}

void endMemorizing (CrossfadeableSource& view)
{
    view.setMemorizing (false);
    view.restoreState();
}
} // namespace

EventCrossfadeAudioChain::EventCrossfadeAudioChain (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline)
    : AudioSourceChain (strategy, timeline)
{
    // The base's constructor made the event dispatch before this chain existed.
    setUpCrossfade();
}

EventCrossfadeAudioChain::EventCrossfadeAudioChain() = default;

EventCrossfadeAudioChain::~EventCrossfadeAudioChain() = default;

void EventCrossfadeAudioChain::createEventDispatch (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline)
{
    AudioSourceChain::createEventDispatch (strategy, timeline);
    setUpCrossfade();
}

void EventCrossfadeAudioChain::setUpCrossfade()
{
    crossfadeBufferSize.maximum.set (maxCrossfadeLength);
    crossfadeBufferSize.minimum.set (0);
    crossfadeBufferSize.defaultValue.set (defaultCrossfadeLength);
    getDispatchingControllable()->addParameter (&crossfadeBufferSize.getParameterDef(), true);

    skipPending.store (false, std::memory_order_relaxed);
    remaining = 0;
    tailLength = 0;
    crossfadeBuffer.setSize (crossfadeChannels, maxCrossfadeLength);
    crossfadeBuffer.clear();
}

void EventCrossfadeAudioChain::setRootProvider (AudioSourceProvider& provider)
{
    rootView = crossfadeableViewOf (provider);
    AudioSourceChain::setRootProvider (provider);
}

void EventCrossfadeAudioChain::setRootAudioSource (juce::AudioSource& source, bool owned)
{
    setRootProvider (*new CrossfadableRootSourceAdapter (source, owned));
}

void EventCrossfadeAudioChain::appendProvider (ChainableAudioSourceProvider& provider)
{
    if (auto* view = crossfadeableViewOf (provider))
        stageViews.add (view);

    AudioSourceChain::appendProvider (provider);
}

void EventCrossfadeAudioChain::appendAudioSource (juce::AudioSource& source, bool owned)
{
    appendProvider (*new CrossfadableFilterSourceAdapter (source, owned));
}

void EventCrossfadeAudioChain::fireEvent (AbstractAudioEvent& event, juce::AudioSource& source)
{
    if (! renderingTail && remaining == 0 && ! skipPending.load (std::memory_order_relaxed))
    {
        // The stored word of the parameter, bounded again here because it decides how much of the
        // crossfade buffer is written.
        const int length = juce::jlimit (0, maxCrossfadeLength, crossfadeBufferSize.getDirect()->load (std::memory_order_relaxed));

        if (length > 0)
            makeTail (source, length);
    }

    AudioSourceChain::fireEvent (event, source);
}

void EventCrossfadeAudioChain::makeTail (juce::AudioSource& source, int length)
{
    renderingTail = true;

    const juce::AudioSourceChannelInfo tail (&crossfadeBuffer, 0, length);
    tail.clearActiveBufferRegion();

    // A stage that is itself crossfadeable reads its own memorizing flag during the pass; an
    // adapter passes the flag on to the source it wraps.
    if (rootView != nullptr)
        beginMemorizing (*rootView);

    for (auto* view : stageViews)
        beginMemorizing (*view);

    // The audio that would have followed had the event not happened, rendered straight from the
    // chain's last source: the timeline does not move and no hook hears of it.
    source.getNextAudioBlock (tail);

    if (rootView != nullptr)
        endMemorizing (*rootView);

    for (auto* view : stageViews)
        endMemorizing (*view);

    // Fade-out gain 1 − i/n; the fade-in gain i/n of mixTail completes it to 1 at every sample.
    const double step = 1.0 / length;

    for (int channel = 0; channel < crossfadeChannels; ++channel)
    {
        auto* samples = crossfadeBuffer.getWritePointer (channel);

        for (int i = 0; i < length; ++i)
            samples[i] *= static_cast<float> (1.0 - i * step);
    }

    tailLength = length;
    remaining = length;
    renderingTail = false;
}

void EventCrossfadeAudioChain::renderSegment (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info, int numSamples)
{
    if (renderingTail)
    {
        AudioSourceChain::renderSegment (source, info, numSamples);
        return;
    }

    if (skipPending.exchange (false, std::memory_order_relaxed))
        remaining = 0;

    const int mixed = juce::jmin (numSamples, remaining);

    if (mixed > 0)
    {
        AudioSourceChain::renderSegment (source, info, mixed);
        mixTail (info, mixed);
    }

    if (numSamples > mixed)
    {
        juce::AudioSourceChannelInfo rest (info);
        rest.startSample += mixed;
        AudioSourceChain::renderSegment (source, rest, numSamples - mixed);
    }
}

void EventCrossfadeAudioChain::mixTail (const juce::AudioSourceChannelInfo& region, int count)
{
    const int from = tailLength - remaining;
    const double step = 1.0 / tailLength;
    const int channels = juce::jmin (region.buffer->getNumChannels(), crossfadeChannels);

    // Both ramps continue where the previous segment left them: sample j of the tail is mixed
    // over the new audio at gain j/n.
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* out = region.buffer->getWritePointer (channel, region.startSample);
        const auto* tail = crossfadeBuffer.getReadPointer (channel, from);

        for (int i = 0; i < count; ++i)
            out[i] = out[i] * static_cast<float> ((from + i) * step) + tail[i];
    }

    remaining -= count;
}
} // namespace hrbControllableAudio

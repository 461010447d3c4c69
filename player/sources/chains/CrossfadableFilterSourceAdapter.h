#pragma once

#include "framework/audio/AudioSourceProviderAdapter.h"
#include "player/sources/chains/ForwardingCrossfadeableSource.h"

namespace hrbControllableAudio
{
/** A stage adapter (working in place on its input's output) whose crossfadeable face reaches the
    wrapped source, so that a crossfading chain can memorize and restore a plain in-place source.
    Ownership of the source as in ChainableAudioSourceProviderAdapter. */
class CrossfadableFilterSourceAdapter : public ChainableAudioSourceProviderAdapter, public ForwardingCrossfadeableSource
{
public:
    CrossfadableFilterSourceAdapter (juce::AudioSource& wrapped, bool isOwned)
        : ChainableAudioSourceProviderAdapter (wrapped, isOwned),
          ForwardingCrossfadeableSource (dynamic_cast<CrossfadeableSource*> (&wrapped))
    {
    }
};
} // namespace hrbControllableAudio

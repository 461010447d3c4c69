#pragma once

#include "framework/audio/AudioSourceProviderAdapter.h"
#include "player/sources/chains/ForwardingCrossfadeableSource.h"

namespace hrbControllableAudio
{
/** A root adapter whose crossfadeable face reaches the wrapped source, so that a crossfading chain
    can memorize and restore a plain source it was given as root. Ownership of the source as in
    AudioSourceProviderAdapter. */
class CrossfadableRootSourceAdapter : public AudioSourceProviderAdapter, public ForwardingCrossfadeableSource
{
public:
    CrossfadableRootSourceAdapter (juce::AudioSource& wrapped, bool isOwned)
        : AudioSourceProviderAdapter (wrapped, isOwned),
          ForwardingCrossfadeableSource (dynamic_cast<CrossfadeableSource*> (&wrapped))
    {
    }
};
} // namespace hrbControllableAudio

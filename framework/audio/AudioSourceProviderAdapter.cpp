/*
 * Turns plain audio sources into graph nodes, one form for roots and one for later stages. A later
 * stage renders through a wrapper that runs the input first and then the source on the same
 * samples.
 */
#include "framework/audio/AudioSourceProviderAdapter.h"

namespace hrbControllableAudio
{
AudioSourceProviderAdapter::AudioSourceProviderAdapter (juce::AudioSource& wrapped, bool isOwned)
    : sourceControllable (dynamic_cast<hrbControllableAPI::Controllable*> (&wrapped)),
      source (wrapped),
      positionable (dynamic_cast<juce::PositionableAudioSource*> (&wrapped)),
      owned (isOwned)
{
    setForwardTarget (sourceControllable.get());
}

AudioSourceProviderAdapter::~AudioSourceProviderAdapter()
{
    // Cleared while the controllable is still held, since the member's reference goes only after
    // this body.
    setForwardTarget (nullptr);

    // A counted source is released with its last reference rather than deleted here.
    if (owned && sourceControllable == nullptr)
        delete &source;
}

void FilteringAudioSourceWrapper::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Without an input source the region reaches the inner source as it arrived.
    if (auto* input = adapter.getInput())
        if (auto* inputSource = input->getAudioSource())
            inputSource->getNextAudioBlock (info);

    inner.getNextAudioBlock (info);
}

// The wrapper is given the parameter, because the member reference is initialised only after it.
ChainableAudioSourceProviderAdapter::ChainableAudioSourceProviderAdapter (juce::AudioSource& wrapped, bool isOwned)
    : sourceControllable (dynamic_cast<hrbControllableAPI::Controllable*> (&wrapped)),
      wrapper (wrapped, *this),
      source (wrapped),
      owned (isOwned)
{
    setForwardTarget (sourceControllable.get());
}

ChainableAudioSourceProviderAdapter::~ChainableAudioSourceProviderAdapter()
{
    setForwardTarget (nullptr);

    if (owned && sourceControllable == nullptr)
        delete &source;
}
} // namespace hrbControllableAudio

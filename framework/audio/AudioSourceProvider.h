#pragma once

#include "framework/api/Controllable.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hrbControllableAudio
{
class AudioSourceChain;

/** A node of the audio graph: the source that renders it and, usually, the controllable that
    holds its parameters. */
class AudioSourceProvider : public virtual juce::ReferenceCountedObject
{
public:
    ~AudioSourceProvider() override = default;

    /** The source rendering this node, owned by the node; may be null. */
    virtual juce::AudioSource* getAudioSource() = 0;

    virtual bool hasControllable() = 0;
    virtual hrbControllableAPI::Controllable* getControllable() { return nullptr; }
    virtual bool isPositionable() { return false; }
    virtual juce::PositionableAudioSource* getPositionableSource() { return nullptr; }

    /** Binds the node into a chain after the input; root nodes ignore it. */
    virtual void connect (AudioSourceChain* chain, AudioSourceProvider* input)
    {
        juce::ignoreUnused (chain, input);
    }
};

using AudioSourceProviderPtr = juce::ReferenceCountedObjectPtr<AudioSourceProvider>;
} // namespace hrbControllableAudio

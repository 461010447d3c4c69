#pragma once

#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/lib/forwarding/ForwardingControllable.h"

#include <memory>

namespace hrbControllableAudio
{
/** Makes a plain audio source a root node; a source that is also a controllable shows its
    parameters. The source is deleted with the adapter only when owned. */
class AudioSourceProviderAdapter : public AudioSourceProvider, public hrbControllableLib::ForwardingControllable
{
public:
    AudioSourceProviderAdapter (juce::AudioSource& source, bool owned);
    ~AudioSourceProviderAdapter() override;

    juce::AudioSource* getAudioSource() override { return &source; }
    bool hasControllable() override { return sourceControllable != nullptr; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }
    bool isPositionable() override { return positionable != nullptr; }
    juce::PositionableAudioSource* getPositionableSource() override { return positionable; }

private:
    hrbControllableAPI::ControllablePtr sourceControllable;
    juce::AudioSource& source;
    juce::PositionableAudioSource* const positionable;
    const bool owned;
};

class ChainableAudioSourceProviderAdapter;

/** Lets an in-place source work on its input's output: the input renders the region first. */
class FilteringAudioSourceWrapper final : public juce::AudioSource
{
public:
    FilteringAudioSourceWrapper (juce::AudioSource& wrapped, ChainableAudioSourceProviderAdapter& owner) noexcept
        : inner (wrapped), adapter (owner)
    {
    }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override { inner.prepareToPlay (samplesPerBlockExpected, sampleRate); }
    void releaseResources() override { inner.releaseResources(); }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    juce::AudioSource& inner;
    ChainableAudioSourceProviderAdapter& adapter;
};

/** Makes a plain audio source that processes the samples already in its region a chain stage. */
class ChainableAudioSourceProviderAdapter : public ChainableAudioSourceProvider, public hrbControllableLib::ForwardingControllable
{
public:
    ChainableAudioSourceProviderAdapter (juce::AudioSource& source, bool owned);
    ~ChainableAudioSourceProviderAdapter() override;

    juce::AudioSource* getAudioSource() override { return &wrapper; }
    bool hasControllable() override { return sourceControllable != nullptr; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

protected:
    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

private:
    hrbControllableAPI::ControllablePtr sourceControllable;
    FilteringAudioSourceWrapper wrapper;
    juce::AudioSource& source;
    const bool owned;
};
} // namespace hrbControllableAudio

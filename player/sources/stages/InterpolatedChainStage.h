#pragma once

#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "player/sources/stages/ParameterInterpolator.h"

namespace hrbControllableAudio
{
/** The common frame of a chain stage whose parameters are smoothed: the chain pulls the stage's
    interpolator, which renders the input and calls the stage's own getNextAudioBlock once per
    step. The stage offers itself as its controllable; preparing, releasing and the crossfade
    operations do nothing, and its memorizing flag freezes the ramps. */
class InterpolatedChainStage : public hrbControllableLib::BasicControllable,
                               public ChainableAudioSourceProvider,
                               public juce::AudioSource,
                               public CrossfadeableSource
{
public:
    juce::AudioSource* getAudioSource() override { return &interpolator; }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

protected:
    explicit InterpolatedChainStage (int subBlockLength) : interpolator (*this, this, subBlockLength) {}

    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput) override
    {
        interpolator.setInput (newInput != nullptr ? newInput->getAudioSource() : nullptr);
    }

    ParameterInterpolator interpolator;
};
} // namespace hrbControllableAudio

#pragma once

#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/audio/LinearResamplingSource.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <memory>

namespace hrbControllableAudio
{
/** A stage that resamples its input by "resamplingRatio" (0.03125 to 32, with nine choices);
    "resamplingLinear" shows the ratio as its base-32 logarithm, −1 to 1. The resampling source is
    built and prepared when an input is connected and swapped in under the stage's lock, which each
    block holds. At a ratio of exactly 1 the input passes through untouched, without read-ahead.
    Without an input the stage renders silence. */
class Resampler : public ChainableAudioSourceProvider,
                  public hrbControllableLib::BasicControllable,
                  public juce::AudioSource
{
public:
    Resampler();
    ~Resampler() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    /** Prepares for the largest ratio, so that rendering never grows a buffer. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

protected:
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

private:
    juce::CriticalSection lock;
    std::unique_ptr<LinearResamplingSource> resampling;
    hrbControllableAPI::ParameterDefPtr ratio, linear;
    hrbControllableLib::FloatShortcutValue ratioShortcut;
    juce::AudioSource* boundInput = nullptr;
    bool passingThrough = true; // the last block passed the input through (under the lock)
};
} // namespace hrbControllableAudio

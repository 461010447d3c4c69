#pragma once

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace hrbControllableAudio
{
/** Smooths the double parameters that an audio source reads while it renders. For every watched
    parameter it keeps a private shadow of the same name; a change of the watched parameter starts
    a linear ramp that moves the shadow to the new value over a fixed number of samples, however
    far the value moved. The interpolator stands in the chain in place of its owner: it pulls its
    input, then lets the owner's processor render the block in sub-blocks of fixed length, stepping
    the shadows between them, so a ramp is a staircase whose last step lands exactly on the target.
    While the owner is memorizing (a crossfade pre-render) no ramp advances and the block is one
    call.

    Threads: parameterChanged runs on whichever thread sets a watched parameter and writes only the
    atomic increments and ramping flag; a change that arrives during a block takes effect from the
    next sub-block. getNextAudioBlock runs on the audio thread, allocates nothing and takes no lock.
    addParameter is for the owner's constructor only. */
class ParameterInterpolator final : public juce::AudioSource,
                                    public hrbControllableAPI::ParameterChangeListener
{
public:
    /** processor renders each sub-block in place; crossfadeOwner (may be null) says when the
        owner is memorizing. Neither is owned. */
    ParameterInterpolator (juce::AudioSource& processor, CrossfadeableSource* crossfadeOwner, int subBlockLength);
    ~ParameterInterpolator() override;

    /** Watches a scalar double parameter and returns the view of its shadow, which starts at the
        parameter's value. Any other parameter is not watched: the view returned reads 0.0. */
    hrbControllableLib::FloatShortcutValue& addParameter (hrbControllableAPI::Parameter& parameter, int rampLength);

    /** The source whose output is processed, or null for cleared blocks. Not prepared or released
        here: the chain that holds its provider does that. */
    void setInput (juce::AudioSource* newInput) noexcept { input.store (newInput, std::memory_order_relaxed); }

    /** Every shadow takes its target at once. */
    void snapToTargets();

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    struct Watched
    {
        Watched (hrbControllableAPI::Parameter& parameter, int rampSamples);

        const hrbControllableAPI::ParameterPtr watched;
        hrbControllableLib::FloatShortcutValue target;
        const hrbControllableAPI::ParameterPtr shadowParameter;
        hrbControllableLib::FloatShortcutValue shadow;
        const int rampLength;
        /** The shadow's change per sample of the ramp under way; 0.0 when none. */
        std::atomic<double> increment { 0.0 };
    };

    /** Moves every shadow on by n samples of its ramp; true when all of them stand on target. */
    bool stepShadows (int n);
    bool shadowsOnTarget() const;

    juce::AudioSource& processor;
    CrossfadeableSource* const crossfadeOwner;
    const int subBlockLength;
    std::atomic<juce::AudioSource*> input { nullptr };
    juce::OwnedArray<Watched> watched;
    std::atomic<bool> ramping { false };
};
} // namespace hrbControllableAudio

#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/audio/CrossfadeableSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace vendril::test
{
/** A stereo signal that is a known function of its read position, so that a test can tell which
    position every output sample came from. Memorizing and restoring save and set the position.
    Counts the samples it renders. */
class PositionSignal : public juce::AudioSource, public CrossfadeableSource
{
public:
    using Shape = float (*) (int channel, int position);

    /** A sine per channel, of a different phase on each. */
    static float sine (int channel, int position) { return static_cast<float> (std::sin (0.031 * position + 1.3 * channel)); }

    /** position + 1 on channel 0 and its negative on channel 1: exact in float below 2^24, and
        never 0, so silence shows. */
    static float ramp (int channel, int position) { return static_cast<float> (channel == 0 ? position + 1 : -(position + 1)); }

    explicit PositionSignal (Shape signalShape) : shape (signalShape) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
        {
            auto* out = info.buffer->getWritePointer (channel, info.startSample);

            for (int i = 0; i < info.numSamples; ++i)
                out[i] = shape (channel, position + i);
        }

        position += info.numSamples;
        rendered += info.numSamples;
    }

    void memorizeState() override { memorizedPosition = position; }
    void restoreState() override { position = memorizedPosition; }

    const Shape shape;
    int position = 0;
    int rendered = 0;

private:
    int memorizedPosition = 0;
};

/** Moves a signal's read position when it fires: the jump a crossfade hides. */
class JumpEvent final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    JumpEvent (PositionSignal& jumped, double eventTime, int jumpTarget) : AbstractAudioEvent (2), signal (jumped), target (jumpTarget)
    {
        setTime (eventTime);
    }

    void perform() override { signal.position = target; }

private:
    PositionSignal& signal;
    const int target;
};

/** An in-place one-pole low-pass per channel: its output depends on everything it has seen, so a
    stage that is not returned to its state before an event shows in the output. */
class OnePoleStage final : public juce::AudioSource, public CrossfadeableSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const int channels = juce::jmin (info.buffer->getNumChannels(), static_cast<int> (state.size()));

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samples = info.buffer->getWritePointer (channel, info.startSample);

            for (int i = 0; i < info.numSamples; ++i)
                samples[i] = state[static_cast<size_t> (channel)] += 0.1f * (samples[i] - state[static_cast<size_t> (channel)]);
        }
    }

    void memorizeState() override { memorized = state; }
    void restoreState() override { state = memorized; }

private:
    std::array<float, 2> state {}, memorized {};
};
} // namespace vendril::test

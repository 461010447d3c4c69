#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace hrbControllableAudio
{
/** Plays its input faster or slower by a ratio (input samples per output sample) with the
    arithmetic of juce::ResamplingAudioSource, sample for sample: the same ring of input samples,
    the same input reads, the same second-order low-pass in double precision (before the
    interpolation when the ratio is above 1.0001, after it below 0.9999, kept primed in between),
    the same linear interpolation. The filter runs on two channels side by side in one pass, so
    their recursions overlap instead of following one another, and without the flush of tiny
    values over runs of samples that the flush leaves as they are; no integer division is done
    per sample.

    Not locked: its owner serialises every call. prepareToPlay allocates; getNextAudioBlock never
    does unless a block needs more input than the ring was prepared for, which grows the ring as
    JUCE's does. The input is not owned. */
class LinearResamplingSource final : public juce::AudioSource
{
public:
    LinearResamplingSource (juce::AudioSource& input, int numChannels);

    /** Takes effect with the next block; a ratio below 0 counts as 0. */
    void setResamplingRatio (double samplesInPerOutputSample) noexcept;
    double getResamplingRatio() const noexcept { return ratio; }

    /** Forgets the buffered input and clears the filter memory. */
    void flushBuffers() noexcept;

    /** Prepares the input with the block and rate scaled by the ratio and sizes the ring for
        that block; allocates. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The second-order low-pass's memory of one channel. */
    struct FilterState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

private:
    void createLowPass (double frequencyRatio) noexcept;
    void applyFilter (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    juce::AudioSource& input;
    const int numChannels;
    double ratio = 1.0, lastRatio = 1.0;
    juce::AudioBuffer<float> buffer;
    int bufferPos = 0, sampsInBuffer = 0;
    double subSampleOffset = 0.0;
    double coefficients[6] {};
    std::vector<FilterState> filterStates;
    std::vector<float*> channelPointers;
};
} // namespace hrbControllableAudio

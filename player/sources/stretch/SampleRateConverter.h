#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace hrbControllableAudio
{
/** Brings the output of a source that runs at a fixed rate (the engine's 44100 Hz) to the host's
    rate through JUCE's resampling source, and passes it through untouched when the two rates are
    equal.

    JUCE's resampling source prepares its input with its own block and rate scaled by the ratio
    (source samples per output sample). Prepared with the host's block and rate, it therefore
    prepares the input at host rate × ratio = the source rate, with round(host block × ratio)
    samples. It also grows its buffer when a block is larger than the one it was prepared for, so
    larger host blocks are rendered in pieces of at most the prepared size. Preparing and releasing
    allocate and free; rendering never allocates. */
class SampleRateConverter : public juce::AudioSource
{
public:
    /** The input is not owned and must outlive the converter. */
    SampleRateConverter (juce::AudioSource& input, double sourceRate, int numChannels);

    /** ratio = source rate / host rate; prepares the resampler (and through it the input) with the
        host's block and rate; bypass exactly when the ratio is 1. */
    void prepareToPlay (int samplesPerBlockExpected, double rate) override;

    /** Releases the resampler and through it the input. */
    void releaseResources() override;

    /** In bypass the input renders the block directly; otherwise the resampler renders it. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    double getRatio() const noexcept { return resampler.getResamplingRatio(); }

    /** The rate last given to prepareToPlay; 0 before the first, while no host rate is known.
        Any thread. */
    double getHostRate() const noexcept { return hostRate.load(); }
    bool isBypassed() const noexcept { return bypass; }

private:
    juce::AudioSource& input;
    juce::ResamplingAudioSource resampler;
    const double sourceRate;
    std::atomic<double> hostRate;
    int preparedBlockSize = 1;
    bool bypass = false;
};
} // namespace hrbControllableAudio

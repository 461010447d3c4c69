/*
 * Pulls a fixed-rate source through a resampler at the host's rate; prepareToPlay sets the ratio,
 * piece size and bypass flag that rendering reads.
 */
#include "player/sources/stretch/SampleRateConverter.h"

namespace hrbControllableAudio
{
SampleRateConverter::SampleRateConverter (juce::AudioSource& source, double rateOfSource, int numChannels)
    : input (source), resampler (&source, false, numChannels), sourceRate (rateOfSource), hostRate (0.0)
{
}

void SampleRateConverter::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    hostRate.store (rate);
    const double ratio = sourceRate / rate;
    // Must precede the resampler's prepareToPlay, which scales the input's block and rate by this
    // ratio.
    resampler.setResamplingRatio (ratio);
    // At least 1, because a step of 0 would never end the render loop.
    preparedBlockSize = juce::jmax (1, samplesPerBlockExpected);
    resampler.prepareToPlay (preparedBlockSize, rate);
    bypass = ratio == 1.0;
}

void SampleRateConverter::releaseResources()
{
    resampler.releaseResources();
}

void SampleRateConverter::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (bypass)
    {
        input.getNextAudioBlock (info);
        return;
    }

    // With 512 prepared, a block of 1000 samples is rendered as 512 and then 488.
    for (int offset = 0; offset < info.numSamples; offset += preparedBlockSize)
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + offset,
                                                                   juce::jmin (preparedBlockSize, info.numSamples - offset)));
}
} // namespace hrbControllableAudio

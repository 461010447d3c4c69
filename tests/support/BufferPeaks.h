#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vendril::test
{
/** The peak of the channels [first, first + count) of the buffer. */
inline float peakOf (const juce::AudioBuffer<float>& buffer, int first, int count)
{
    float peak = 0.0f;
    for (int channel = first; channel < first + count; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return peak;
}
} // namespace vendril::test

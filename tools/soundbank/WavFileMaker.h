#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vendril::tools
{
/** Gives the sample value (−1 to 1) of a channel at a sample index. */
using SignalFunction = std::function<float (int channel, int index)>;

/** The bytes of a WAV file written by JUCE's WAV writer. */
juce::MemoryBlock makeWavFile (int numSamples, const SignalFunction& signal, double sampleRate = 44100.0,
                               int numChannels = 2, int bitsPerSample = 16);

/** A WAV file of a sine tone. */
juce::MemoryBlock makeToneWavFile (int numSamples, double frequency, double sampleRate = 44100.0, int numChannels = 2);
} // namespace vendril::tools

/*
 * Renders a signal function into a float buffer and encodes that as a WAV file in memory. The tone
 * maker is the same path with a fixed sine as its signal.
 */
#include "tools/soundbank/WavFileMaker.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vendril::tools
{
juce::MemoryBlock makeWavFile (int numSamples, const SignalFunction& signal, double sampleRate, int numChannels,
                               int bitsPerSample)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The signal is called for one whole channel after another, so it should depend on its
    // arguments alone.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, signal (channel, i));

    juce::MemoryBlock bytes;
    {
        // The writer owns the stream and completes the header when destroyed, so this scope must
        // close before the bytes are returned.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                    (unsigned int) numChannels, bitsPerSample, {}, 0));
        jassert (writer != nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    }

    return bytes;
}

juce::MemoryBlock makeToneWavFile (int numSamples, double frequency, double sampleRate, int numChannels)
{
    // Peaks at half of full scale and ignores the channel, so all channels are identical.
    return makeWavFile (
        numSamples,
        [=] (int, int i) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate); },
        sampleRate, numChannels);
}
} // namespace vendril::tools

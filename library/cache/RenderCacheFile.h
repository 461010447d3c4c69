#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The render cache file of one prepared sample ("<key>.rawsample"): two records, the forward
    and then the reversed audio, each an int32 channel count c, an int32 sample count n and the n
    32-bit floats of every channel in turn, all little-endian, without any header. */
namespace RenderCacheFile
{
constexpr const char* extension = ".rawsample";

/** Size of a file of c channels of n samples: 2 × (8 + 4cn). */
juce::int64 sizeFor (int channels, int samples) noexcept;

/** Writes both records; false when the stream fails. */
bool write (juce::OutputStream& out, const juce::AudioBuffer<float>& forward, const juce::AudioBuffer<float>& reversed);

/** Reads a whole file from the stream into the two buffers after checking it: both records with
    one channel count of 1 … LibraryLimits::maxSampleChannels and one sample count n ≥ 1 within
    LibraryLimits::maxSampleValues, and a stream length of exactly sizeFor (c, n). Nothing is
    allocated for the audio before the checks pass. Returns the empty text, or why the file was
    refused. */
juce::String read (juce::InputStream& in, juce::AudioBuffer<float>& forward, juce::AudioBuffer<float>& reversed);
} // namespace RenderCacheFile

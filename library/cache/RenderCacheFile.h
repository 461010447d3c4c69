#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The render cache file of one prepared sample ("<key>.rawsample"), all little-endian:

        offset      bytes   field
        0           8       magic "VNDRLRCF"
        8           4       format version (uint32, formatVersion)
        12          4       key length k in bytes (uint32, 1 … maxKeyBytes)
        16          k       the cache key the file was written for (ASCII)
        16 + k      4       sample rate in Hz (uint32, the engine rate)
        20 + k      4       channel count c (uint32, 1 … LibraryLimits::maxSampleChannels)
        24 + k      4       sample count n (uint32, n ≥ 1, c × n ≤ LibraryLimits::maxSampleValues)
        28 + k      8       checksum of the samples (uint64, checksumOf)
        36 + k      4cn     the forward audio: the n 32-bit floats of every channel in turn

    Only the forward audio is stored: a loop plays it reversed by reading it from its end. A cache is rebuilt, never migrated: a file of another format
    version (the headerless layout of version 1 included) is refused like a damaged one.

    The checksum is a 64-bit FNV-1a over 32-bit words (one XOR and one multiplication by the odd
    FNV prime per word): the channel count, the sample count, then the samples' bit patterns. Both steps are bijective in the running value, so any change
    confined to one word (every flipped bit, a sample overwritten) always changes the checksum;
    damage spread over many words (garbage, a disk block of zeros) goes unnoticed only if it lands
    on an equal 64-bit value. It guards against accident, not against a forger: whoever can write
    the cache folder can write anything else of the user's. Wrong lengths, keys and headers are
    caught by exact comparison before the checksum is looked at. Pure functions; any thread. */
namespace RenderCacheFile
{
constexpr const char* extension = ".rawsample";
constexpr juce::uint32 formatVersion = 2;
constexpr int maxKeyBytes = 256;

/** The checksum of the audio and whether all its samples are finite, from one pass. */
struct Digest
{
    juce::uint64 checksum = 0;
    bool finite = true;
};

Digest digestOf (const juce::AudioBuffer<float>& audio) noexcept;

/** What a header says, once readHeader has checked it. */
struct Header
{
    int channels = 0;
    int samples = 0;
    juce::uint64 checksum = 0;
};

/** Size of the file of key over c channels of n samples: 36 + k + 4cn bytes. */
juce::int64 sizeFor (const juce::String& key, int channels, int samples) noexcept;

/** Writes the header with the given checksum (digestOf (audio).checksum; tests pass others) and
    the audio; false when the stream fails. */
bool write (juce::OutputStream& out, const juce::String& key, const juce::AudioBuffer<float>& audio, juce::uint64 checksum);

/** Reads and checks the header from the stream's start: the magic, the version, the key (equal to
    key), the engine rate, the counts within their limits and a stream length of exactly sizeFor.
    Allocates nothing for the audio. Returns the empty text, or why the file was refused. */
juce::String readHeader (juce::InputStream& in, const juce::String& key, Header& header);

/** Reads a whole file: the header (readHeader), then the audio into forward, then checks its
    checksum and that every sample is finite. Allocates the audio only once the header has passed.
    Returns the empty text, or why the file was refused (forward then holds nothing of use). */
juce::String read (juce::InputStream& in, const juce::String& key, juce::AudioBuffer<float>& forward);
} // namespace RenderCacheFile

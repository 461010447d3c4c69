#include "library/cache/RenderCacheFile.h"

#include "library/LibraryLimits.h"

#include <array>
#include <cstring>

namespace
{
constexpr int headerBytes = 8;
constexpr int floatsPerChunk = 4096;

bool writeRecord (juce::OutputStream& out, const juce::AudioBuffer<float>& buffer)
{
    if (! out.writeInt (buffer.getNumChannels()) || ! out.writeInt (buffer.getNumSamples()))
        return false;

    // Floats go out in chunks in file byte order, so the stream sees few large writes.
    std::array<juce::uint32, floatsPerChunk> chunk;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* data = buffer.getReadPointer (channel);
        for (int done = 0; done < buffer.getNumSamples();)
        {
            const int count = std::min (floatsPerChunk, buffer.getNumSamples() - done);
            for (int i = 0; i < count; ++i)
            {
                juce::uint32 bits;
                std::memcpy (&bits, data + done + i, sizeof bits);
                chunk[static_cast<size_t> (i)] = juce::ByteOrder::swapIfBigEndian (bits);
            }
            if (! out.write (chunk.data(), static_cast<size_t> (count) * sizeof (float)))
                return false;
            done += count;
        }
    }

    return true;
}

bool readChannelData (juce::InputStream& in, juce::AudioBuffer<float>& buffer)
{
    const int bytes = buffer.getNumSamples() * static_cast<int> (sizeof (float));
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* data = buffer.getWritePointer (channel);
        if (in.read (data, bytes) != bytes)
            return false;

        if (juce::ByteOrder::isBigEndian())
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                juce::uint32 bits;
                std::memcpy (&bits, data + i, sizeof bits);
                bits = juce::ByteOrder::swap (bits);
                std::memcpy (data + i, &bits, sizeof bits);
            }
    }

    return true;
}
} // namespace

namespace RenderCacheFile
{
juce::int64 sizeFor (int channels, int samples) noexcept
{
    return 2 * (headerBytes + 4 * static_cast<juce::int64> (channels) * samples);
}

bool write (juce::OutputStream& out, const juce::AudioBuffer<float>& forward, const juce::AudioBuffer<float>& reversed)
{
    return writeRecord (out, forward) && writeRecord (out, reversed);
}

juce::String read (juce::InputStream& in, juce::AudioBuffer<float>& forward, juce::AudioBuffer<float>& reversed)
{
    const auto length = in.getTotalLength();
    if (length < 2 * headerBytes)
        return "is cut short";

    const int channels = in.readInt();
    const int samples = in.readInt();
    if (channels < 1 || channels > LibraryLimits::maxSampleChannels)
        return "has a channel count of " + juce::String (channels);
    if (samples < 1 || static_cast<long long> (channels) * samples > LibraryLimits::maxSampleValues)
        return "has a sample count of " + juce::String (samples);
    if (length != sizeFor (channels, samples))
        return "holds " + juce::String (length) + " bytes, not " + juce::String (sizeFor (channels, samples));

    if (! in.setPosition (sizeFor (channels, samples) / 2))
        return "cannot be read";
    const int reversedChannels = in.readInt();
    const int reversedSamples = in.readInt();
    if (reversedChannels != channels || reversedSamples != samples)
        return "has records that disagree";

    forward.setSize (channels, samples);
    reversed.setSize (channels, samples);
    if (! in.setPosition (headerBytes) || ! readChannelData (in, forward) || ! in.setPosition (sizeFor (channels, samples) / 2 + headerBytes)
        || ! readChannelData (in, reversed))
        return "cannot be read";

    return {};
}
} // namespace RenderCacheFile

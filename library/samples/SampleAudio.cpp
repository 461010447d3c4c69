/*
 * Lays a JUCE buffer over an anonymous memory mapping that this object owns. The buffer never
 * frees that memory; unmap does, using data and bytes, which therefore always change hands
 * together. Null data means that there is nothing to unmap, as after a move or for an empty size.
 */
#include "library/samples/SampleAudio.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

SampleAudio::SampleAudio (int channels, int samples)
    : bytes (static_cast<std::size_t> (channels) * static_cast<std::size_t> (samples) * sizeof (float))
{
    // mmap refuses a length of zero, so the buffer alone keeps the empty shape.
    if (bytes == 0)
    {
        buffer.setSize (channels, samples);
        return;
    }

    void* const mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    data = static_cast<float*> (mapped);

    // In large pages where the system offers them: a fresh mapping is paid for page by page as it
    // is first written, and a few large pages cost far less than hundreds of small ones.
    madvise (mapped, bytes, MADV_HUGEPAGE);

    std::vector<float*> channelData;
    // With 2 channels of 1000 samples, channel 1 starts at float 1000.
    for (int c = 0; c < channels; ++c)
        channelData.push_back (data + static_cast<std::size_t> (c) * static_cast<std::size_t> (samples));

    buffer = juce::AudioBuffer<float> (channelData.data(), channels, samples);
}

SampleAudio SampleAudio::copyOf (const juce::AudioBuffer<float>& audio)
{
    SampleAudio copy (audio.getNumChannels(), audio.getNumSamples());
    for (int c = 0; c < audio.getNumChannels() && audio.getNumSamples() > 0; ++c)
        std::memcpy (copy.buffer.getWritePointer (c), audio.getReadPointer (c), sizeof (float) * static_cast<std::size_t> (audio.getNumSamples()));

    return copy;
}

// The mapping stays at its address, so the moved buffer's channel pointers remain valid.
SampleAudio::SampleAudio (SampleAudio&& other) noexcept
    : data (std::exchange (other.data, nullptr)), bytes (std::exchange (other.bytes, 0)), buffer (std::move (other.buffer))
{
}

SampleAudio& SampleAudio::operator= (SampleAudio&& other) noexcept
{
    // Moving onto itself would otherwise unmap the audio it is about to keep.
    if (this != &other)
    {
        unmap();
        data = std::exchange (other.data, nullptr);
        bytes = std::exchange (other.bytes, 0);
        buffer = std::move (other.buffer);
    }

    return *this;
}

SampleAudio::~SampleAudio()
{
    unmap();
}

void SampleAudio::unmap() noexcept
{
    if (data != nullptr)
        munmap (data, bytes);
}

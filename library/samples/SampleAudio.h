#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>

/** Audio of c channels × n samples whose floats lie in a memory mapping of their own, channel
    after channel, unmapped when the audio goes, so that its memory returns to the system then.
    A buffer of this size from the allocator can come from its heap instead (once it has freed a
    larger block it serves blocks up to that size from there), where memory freed stays resident
    below any block still in use.

    Move-only; the buffer refers to the mapping and moves with it. Its size must not be changed. */
class SampleAudio
{
public:
    /** No channels, no samples. */
    SampleAudio() = default;

    /** c × n samples of silence (a fresh mapping reads as zeros). Allocates. */
    SampleAudio (int channels, int samples);

    /** A copy of the audio. Allocates. */
    static SampleAudio copyOf (const juce::AudioBuffer<float>& audio);

    SampleAudio (SampleAudio&& other) noexcept;
    SampleAudio& operator= (SampleAudio&& other) noexcept;
    ~SampleAudio();

    SampleAudio (const SampleAudio&) = delete;
    SampleAudio& operator= (const SampleAudio&) = delete;

    juce::AudioBuffer<float>& getBuffer() noexcept { return buffer; }
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

private:
    void unmap() noexcept;

    float* data = nullptr;
    std::size_t bytes = 0;
    juce::AudioBuffer<float> buffer;
};

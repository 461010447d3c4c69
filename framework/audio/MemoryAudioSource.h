#pragma once

#include "framework/audio/CrossfadeableSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hrbControllableAudio
{
/** Plays an in-memory buffer from "nextReadPosition", wrapping when "sourceLooping" is set and
    rendering silence past the end otherwise. Output channel i reads buffer channel i modulo the
    buffer's channels. An empty buffer, a buffer without channels or a position before the start
    renders silence. The buffer is swapped under the source's lock, which each block holds.

    A buffer may also be played reversed: position p then reads sample n − 1 − p, so one buffer
    serves both directions without a reversed copy. */
class MemoryAudioSource : public juce::PositionableAudioSource,
                          public hrbControllableLib::BasicControllable,
                          public CrossfadeableSource
{
public:
    MemoryAudioSource();
    ~MemoryAudioSource() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Never allocates; notifies "nextReadPosition" once per block. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Stores the position without notifying; the next block notifies. */
    void setNextReadPosition (juce::int64 position) override;
    juce::int64 getNextReadPosition() const override { return position().load (std::memory_order_relaxed); }
    juce::int64 getTotalLength() const override { return totalLength.get(); }
    bool isLooping() const override { return looping.get(); }
    void setLooping (bool) override {}

    /** Plays the buffer from position 0. The source never deletes the buffer it holds when it is
        destroyed: whoever passes buffers owns the last one. */
    void setBuffer (const juce::AudioBuffer<float>* buffer, bool deletePrevious);

    void memorizeState() override;
    void restoreState() override;

protected:
    /** The lock each block holds while it reads the buffer. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    /** Plays from another buffer (or none), forward or reversed, at the current position, leaving
        "totalLength" and "nextReadPosition" alone; the buffer stays the caller's. The caller holds
        the lock. */
    void switchBuffer (const juce::AudioBuffer<float>* newBuffer, bool reversed) noexcept
    {
        buffer = newBuffer;
        readsReversed = reversed;
    }

private:
    void render (const juce::AudioSourceChannelInfo& info, int length, int sourceChannels, bool loops);
    std::atomic<int>& position() const noexcept { return *nextReadPosition.getDirect(); }

    juce::CriticalSection lock;
    const juce::AudioBuffer<float>* buffer = nullptr;
    bool readsReversed = false; // guarded by the lock, as the buffer
    hrbControllableHandle::IntParamDefHandle nextReadPosition { "nextReadPosition" };
    hrbControllableHandle::IntParamDefHandle totalLength { "totalLength" };
    hrbControllableHandle::BoolParamDefHandle looping;
    int memorizedPosition = 0;
};
} // namespace hrbControllableAudio

/*
 * Renders a stored sample buffer into audio blocks, forward or reversed, from a read position kept
 * in a parameter's atomic storage. Each block takes the lock, writes silence if there are no
 * samples to read, or else lets render copy the block in chunks and store the advanced position.
 * Listeners are notified afterwards. Memorizing and restoring save and put back that same
 * position, so an extra pass leaves it where it was.
 */
#include "framework/audio/MemoryAudioSource.h"

#include "framework/lib/forwarding/ForwardingParameterValue.h"

namespace hrbControllableAudio
{
using hrbControllableLib::ParameterTypes;

namespace
{
/** Writes count samples of source to target in reverse order: target[j] = source[count − 1 − j]. */
void copyReversed (const float* source, float* target, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        target[j] = source[count - 1 - j];
}
} // namespace

MemoryAudioSource::MemoryAudioSource()
    : looping (*ParameterTypes::boolType().createParameter ("sourceLooping"))
{
    auto& positionParameter = nextReadPosition.getParameterDef();
    positionParameter.getMinimum()->setFromInt (0);
    // The position's upper limit forwards to the value of totalLength, so it follows each buffer
    // change without being set again.
    positionParameter.getMaximum()->replaceWith (
        new hrbControllableLib::ForwardingIntParameterValue (&positionParameter, *totalLength.getParameter().getValue()));
    looping.defaultValue.set (true);

    addParameter (&positionParameter, true);
    addParameter (&totalLength.getParameterDef(), true);
    addParameter (&looping.getParameterDef(), true);
}

MemoryAudioSource::~MemoryAudioSource() = default;

void MemoryAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    position().store (static_cast<int> (newPosition), std::memory_order_relaxed);
}

void MemoryAudioSource::setBuffer (const juce::AudioBuffer<float>* newBuffer, bool deletePrevious)
{
    const juce::ScopedLock sl (lock);
    totalLength.set (newBuffer != nullptr ? newBuffer->getNumSamples() : 0);
    nextReadPosition.set (0);

    // Deleting under the lock keeps a block from reading the old buffer meanwhile; that buffer
    // must have come from new.
    if (deletePrevious)
        delete buffer;

    buffer = newBuffer;
    readsReversed = false;
}

void MemoryAudioSource::memorizeState()
{
    // There is one slot, so a second call before restoreState replaces the saved position.
    memorizedPosition = position().load (std::memory_order_relaxed);
}

void MemoryAudioSource::restoreState()
{
    position().store (memorizedPosition, std::memory_order_relaxed);
}

void MemoryAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    {
        const juce::ScopedLock sl (lock);
        const int length = buffer != nullptr ? buffer->getNumSamples() : 0;
        const int sourceChannels = buffer != nullptr ? buffer->getNumChannels() : 0;
        const bool loops = looping.getDirect()->load (std::memory_order_relaxed);

        // Besides giving silence, this keeps zero out of the modulo operations in render, which
        // divide by both counts.
        if (length == 0 || sourceChannels == 0)
        {
            // Nothing to read from: silence. A non-looping source past a buffer without samples
            // still counts its position on, as it does past the end of any buffer.
            if (info.buffer != nullptr)
                info.clearActiveBufferRegion();

            if (buffer != nullptr && ! loops)
                position().fetch_add (info.numSamples, std::memory_order_relaxed);
        }
        else
        {
            render (info, length, sourceChannels, loops);
        }
    }

    // The lock's scope has ended here, so this method does not hold it while notifying.
    nextReadPosition.getParameter().notifyListeners (false);
}

void MemoryAudioSource::render (const juce::AudioSourceChannelInfo& info, int length, int sourceChannels, bool loops)
{
    const int outputChannels = info.buffer->getNumChannels();
    int remaining = info.numSamples;
    int destination = info.startSample;
    int readPosition = position().load (std::memory_order_relaxed);

    while (remaining > 0)
    {
        // The remainder of a negative number is negative in C++, hence the second step: with
        // length 100, position -30 becomes 70 and 250 becomes 50.
        if (loops)
            readPosition = ((readPosition % length) + length) % length;

        // Before the start there is nothing to read; past the end neither.
        const int leading = readPosition < 0 ? juce::jmin (remaining, -readPosition) : 0;
        // Without looping, 512 samples from position -20 of a 100-sample buffer become 20 silent
        // samples, 100 copied ones and 392 cleared ones, ending at position 492. With looping, 250
        // samples from 70 are copied as 30, 100, 100 and 20.
        const int copied = leading > 0 ? 0 : juce::jmin (remaining, juce::jmax (0, length - readPosition));
        const int advanced = leading + copied;

        if (advanced == 0)
        {
            for (int channel = 0; channel < outputChannels; ++channel)
                info.buffer->clear (channel, destination, remaining);

            readPosition += remaining;
            break;
        }

        for (int channel = 0; channel < outputChannels; ++channel)
        {
            // A chunk is either silence or a copy, never both. Reversed, position 10 of 100 with
            // 20 samples to copy takes source samples 70 to 89 and writes 89 first, which is 100 -
            // 1 - 10.
            if (leading > 0)
                info.buffer->clear (channel, destination, leading);
            else if (readsReversed)
                copyReversed (buffer->getReadPointer (channel % sourceChannels, length - readPosition - copied),
                              info.buffer->getWritePointer (channel, destination), copied);
            else
                info.buffer->copyFrom (channel, destination, *buffer, channel % sourceChannels, readPosition, copied);
        }

        remaining -= advanced;
        destination += advanced;
        readPosition += advanced;
    }

    // A looping block that stops exactly at the end stores the length itself; the next block wraps
    // it to 0.
    position().store (readPosition, std::memory_order_relaxed);
}
} // namespace hrbControllableAudio

/*
 * Splits a large render request into consecutive pulls from the input. inputChanged keeps the
 * input's audio source in an atomic that a block loads once, so all its pieces come from the same
 * source.
 */
#include "player/sources/stretch/BlockSizeLimitingSource.h"

namespace hrbControllableAudio
{
BlockSizeLimitingSource::BlockSizeLimitingSource()
{
    maxBlockSize.minimum.set (1);
    maxBlockSize.maximum.set (largestBlockSize);
    maxBlockSize.defaultValue.set (largestBlockSize);
    addParameter (&maxBlockSize.getParameterDef(), true);
}

void BlockSizeLimitingSource::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    input.store (newInput != nullptr ? newInput->getAudioSource() : nullptr);
}

void BlockSizeLimitingSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* source = input.load();

    if (source == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const int limit = maxBlockSize.getDirect()->load (std::memory_order_relaxed);

    if (limit <= 0 || limit >= info.numSamples)
    {
        source->getNextAudioBlock (info);
        return;
    }

    // With a limit of 256, a block of 600 is pulled as 256, 256 and 88. The test above keeps out a
    // limit of 0, which would never advance the offset.
    for (int offset = 0; offset < info.numSamples; offset += limit)
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + offset, juce::jmin (limit, info.numSamples - offset)));
}
} // namespace hrbControllableAudio

/*
 * Puts a replay memory between the caller and the crossfading chain's rendering. The gap between a
 * ring's read and write index is the audio still to be replayed: rewind widens it,
 * getNextAudioBlock closes it before rendering anything new, and restartWithPreroll discards it.
 * Capacity 0 means there are no rings to use, so rendering and rewinding test it first. Both
 * rings' indices move together, which lets the first ring answer for the pair.
 */
#include "player/sources/chains/MemorizingAudioChain.h"

#include "dsp/stretch/buffers/PowerOfTwoFifo.h"

#include <algorithm>

namespace hrbControllableAudio
{
namespace
{
/** Copies count samples out of the ring from its read index, in at most two pieces. */
void copyFromRing (const PowerOfTwoFifo& ring, float* destination, int count) noexcept
{
    // With size 8, read index 6 and count 5, two samples come from the ring's end and three from
    // its start.
    const int first = std::min (count, ring.size - ring.readIndex);
    std::copy_n (ring.samples + ring.readIndex, first, destination);
    std::copy_n (ring.samples, count - first, destination + first);
}

/** Appends count samples at the ring's write index, in at most two pieces; of more samples than
    the ring holds, only the newest survive, so only those are copied. */
void copyIntoRing (PowerOfTwoFifo& ring, const float* source, int count) noexcept
{
    const int dropped = std::max (0, count - ring.size);
    const int kept = count - dropped;
    // The start skips the dropped samples too, so the survivors land where a full write would have
    // left them: with size 8, write index 3 and count 11, three are dropped and eight start at 6,
    // two before the wrap and six after.
    const int start = (ring.writeIndex + dropped) & ring.mask;
    const int first = std::min (kept, ring.size - start);
    std::copy_n (source + dropped, first, ring.samples + start);
    std::copy_n (source + dropped + first, kept - first, ring.samples);
}
} // namespace

void MemorizingAudioChain::RingRelease::operator() (PowerOfTwoFifo* ring) const noexcept
{
    freePowerOfTwoFifo (&ring);
}

MemorizingAudioChain::MemorizingAudioChain (hrbControllableLib::ForwardingStrategy& strategy, int sizeToKeep, AudioEventTimeline* timeline)
    : EventCrossfadeAudioChain (strategy, timeline), memorySize (sizeToKeep)
{
}

MemorizingAudioChain::~MemorizingAudioChain() = default;

void MemorizingAudioChain::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    // Once made, the rings and their contents survive further prepares.
    if (capacity == 0)
        setMemorySize (memorySize);

    EventCrossfadeAudioChain::prepareToPlay (samplesPerBlockExpected, rate);
}

void MemorizingAudioChain::setMemorySize (int n)
{
    // Zeroed before anything is freed, so a failure below leaves the chain rendering plainly.
    capacity = 0;

    for (auto& ring : rings)
        ring.reset();

    if (n < 1)
        return;

    // A ring made before a failing one is freed before the failure leaves: the chain lives on,
    // without memory.
    const auto freeAll = [this] {
        for (auto& ring : rings)
            ring.reset();
    };

    for (auto& ring : rings)
    {
        PowerOfTwoFifo* made = nullptr;

        try
        {
            allocatePowerOfTwoFifo (&made, n);
        }
        catch (...)
        {
            freeAll();
            throw;
        }

        ring.reset (made);

        // A null result without an exception also ends without memory, but quietly.
        if (made == nullptr)
        {
            freeAll();
            return;
        }
    }

    // Zero-filled, with read and write index at the start: nothing waits to be replayed.
    capacity = rings[0]->size;
}

int MemorizingAudioChain::pending() const noexcept
{
    return rings[0]->held();
}

void MemorizingAudioChain::rewind (int n) noexcept
{
    if (capacity == 0 || n <= 0 || pending() + n > memorised)
        return;

    // The mask wraps a negative index: in a ring of 8, going back 5 from 2 gives -3 & 7 = 5.
    for (auto& ring : rings)
        ring->readIndex = (ring->readIndex - n) & ring->mask;
}

void MemorizingAudioChain::restartWithPreroll (int n)
{
    // The rings may still be null here, before the first prepare.
    for (auto& ring : rings)
        if (ring != nullptr)
            ring->readIndex = ring->writeIndex;

    const int held = memorised;
    // Cleared before the hook runs, so audio from before the restart can't be rewound into.
    memorised = 0;
    preroll (std::max (0, std::min (n, held)));
}

void MemorizingAudioChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (capacity == 0)
    {
        EventCrossfadeAudioChain::getNextAudioBlock (info);
        return;
    }

    const int channels = std::min (info.buffer->getNumChannels(), ringChannels);
    juce::AudioSourceChannelInfo region (info);
    const int replayed = std::min ({ region.numSamples, pending(), memorised });

    if (replayed > 0)
    {
        for (int channel = 0; channel < channels; ++channel)
            copyFromRing (*rings[static_cast<size_t> (channel)], region.buffer->getWritePointer (channel, region.startSample), replayed);

        // Advances both rings even for a mono block, keeping their indices in step.
        for (auto& ring : rings)
            ring->readIndex = (ring->readIndex + replayed) & ring->mask;

        region.startSample += replayed;
        region.numSamples -= replayed;
    }

    if (region.numSamples <= 0)
        return;

    // Samples are left over only once the replay is used up, so moving the read index up to the
    // write index below skips nothing.
    EventCrossfadeAudioChain::getNextAudioBlock (region);

    for (int channel = 0; channel < channels; ++channel)
        copyIntoRing (*rings[static_cast<size_t> (channel)], region.buffer->getReadPointer (channel, region.startSample), region.numSamples);

    for (auto& ring : rings)
    {
        // Advances by the full count, dropped samples included, to match the start copyIntoRing
        // worked out.
        ring->writeIndex = (ring->writeIndex + region.numSamples) & ring->mask;
        ring->readIndex = ring->writeIndex;
    }

    memorised = std::min (capacity, memorised + region.numSamples);
}
} // namespace hrbControllableAudio

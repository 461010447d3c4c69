#pragma once

#include "player/sources/chains/EventCrossfadeAudioChain.h"

#include <array>
#include <memory>

struct PowerOfTwoFifo;

namespace hrbControllableAudio
{
/** A crossfading chain that remembers its last output in one ring per channel (two channels), so
    that it can play part of it again (rewind) or drop it and let its source step back by what it
    held (restartWithPreroll, through the preroll hook).

    Every freshly rendered sample is memorised, up to the ring capacity (the memory size rounded up
    to a power of two); replayed samples are not memorised again. A block with fewer than two
    channels replays and memorises only the channels it has.

    Threads: rendering, rewind and restartWithPreroll run on the rendering thread (rewind and
    restart between blocks), take no lock of their own and allocate nothing; the rings are made
    by the first prepareToPlay, so that a chain that never plays (most of an engine's loops when
    a session loads) costs neither their memory nor the time to clear it. Until then the chain
    renders without memory. */
class MemorizingAudioChain : public EventCrossfadeAudioChain
{
public:
    static constexpr int ringChannels = 2;

    /** A chain with its event dispatch over the timeline (a sample timeline when null) that will
        keep memorySize samples per channel (none when memorySize < 1) once prepared. */
    MemorizingAudioChain (hrbControllableLib::ForwardingStrategy& strategy, int memorySize, AudioEventTimeline* timeline = nullptr);

    ~MemorizingAudioChain() override;

    /** Makes the rings on the first call, then prepares the chain. Throws the DSP allocator's
        std::bad_alloc ("bad allocation") when a ring cannot be had, leaving nothing allocated. */
    void prepareToPlay (int samplesPerBlockExpected, double rate) override;

    /** Replays what a rewind left waiting, then renders the rest of the block through the chain
        (events, crossfades and all) and memorises it. Never allocates. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Makes the next blocks play the last n output samples again before anything new. Does
        nothing unless the samples already waiting plus n are at most the memorised count, so a
        replay never reaches past the memory. Rewinding by exactly the capacity replays nothing. */
    void rewind (int n) noexcept;

    /** Drops a pending replay and the memory, and calls preroll with the lesser of n and what was
        memorised, so that the source can step back by at most what was played. */
    void restartWithPreroll (int n);

    /** Ring capacity in samples per channel; 0 without memory (also before the first prepare). */
    int getCapacity() const noexcept { return capacity; }

    /** Freshly rendered samples held, at most the capacity. */
    int getMemorised() const noexcept { return memorised; }

protected:
    /** Moves the chain's source back by n samples (0 ≤ n ≤ memorised); nothing here. Called on
        the rendering thread between blocks. */
    virtual void preroll (int n) { juce::ignoreUnused (n); }

private:
    struct RingRelease
    {
        void operator() (PowerOfTwoFifo* ring) const noexcept;
    };

    /** Frees the rings and makes new, zero-filled ones for n samples (none for n < 1). */
    void setMemorySize (int n);

    int pending() const noexcept;

    std::array<std::unique_ptr<PowerOfTwoFifo, RingRelease>, ringChannels> rings;
    const int memorySize;
    int capacity = 0;
    int memorised = 0;
};
} // namespace hrbControllableAudio

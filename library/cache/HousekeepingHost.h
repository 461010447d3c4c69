#pragma once

#include <juce_core/juce_core.h>

/** What the housekeeping thread needs of the owner of the render cache folder (the sample pool):
    the folder, its two limits, the free space on its volume, and a way to have a cache file
    deleted where the owner's other writes to the folder run.

    Threads: the housekeeping thread calls every function while the owner's other threads run. */
class HousekeepingHost
{
public:
    virtual ~HousekeepingHost() = default;

    /** The render cache folder now; a settings change may switch it between two calls. */
    virtual juce::File getCacheFolder() const = 0;

    /** The most bytes the cache files may hold together. */
    virtual juce::uint64 getMaxCacheBytes() const noexcept = 0;

    /** The fewest bytes the cache must leave free on its volume. */
    virtual juce::uint64 getMinFreeBytes() const noexcept = 0;

    /** Bytes free on the volume of the cache folder. */
    virtual juce::uint64 getFreeBytes() const = 0;

    /** Queues the deletion of one cache file ahead of the work already waiting; a file that is
        gone by the time it runs is no error. */
    virtual void queueCacheFileRemoval (const juce::File& file) = 0;
};

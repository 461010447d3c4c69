#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the render cache is told by the global settings: its folder, its size limit and the free
    space it must leave on its volume. The player fills it from "renderCacheDirectoryName",
    "renderCacheMaxSizeGb" and "renderCacheMinAvailableGb" (gigabytesToBytes). */
struct RenderCacheSettings
{
    juce::File folder;
    juce::uint64 maxCacheBytes = 4294967296ULL; // 4 GiB
    juce::uint64 minFreeBytes = 1073741824ULL; // 1 GiB

    /** Bytes free on the volume of a folder; null asks the file system. Tests inject one. */
    std::function<juce::uint64 (const juce::File&)> freeSpace;
};

/** A size setting in gigabytes of 2^30 bytes, truncated to whole bytes (negative gives 0). */
juce::uint64 gigabytesToBytes (double gigabytes);

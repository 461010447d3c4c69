#pragma once

#include "framework/api/Parameter.h"

#include <juce_core/juce_core.h>

#include <functional>

/** What the render cache is told by the global settings: its folder, its size limit and the free
    space it must leave on its volume. The player fills it from "renderCacheDirectoryName",
    "renderCacheMaxSizeGb" and "renderCacheMinAvailableGb" (gigabytesToBytes), and hands over the
    three settings themselves, which the pool then follows while it runs. */
struct RenderCacheSettings
{
    juce::File folder;
    juce::uint64 maxCacheBytes = 4294967296ULL; // 4 GiB
    juce::uint64 minFreeBytes = 1073741824ULL; // 1 GiB

    /** The settings the values above came from: the folder as an absolute path, the two sizes in
        gigabytes. The pool listens to each one given (asynchronously, so on the message thread)
        and switches to its new value; null ones keep the value above for the pool's life. The
        parameters must outlive the pool. */
    hrbControllableAPI::ParameterPtr folderSetting, maxSizeGbSetting, minAvailableGbSetting;

    /** Bytes free on the volume of a folder; null asks the file system. Tests inject one. */
    std::function<juce::uint64 (const juce::File&)> freeSpace;
};

/** A size setting in gigabytes of 2^30 bytes, truncated to whole bytes (negative gives 0). */
juce::uint64 gigabytesToBytes (double gigabytes);

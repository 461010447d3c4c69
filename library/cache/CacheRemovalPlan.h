#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One render cache file as the removal plan sees it. */
struct CacheFileInfo
{
    juce::File file;
    juce::uint64 size = 0;
    juce::int64 modified = 0; // milliseconds since 1970
};

/** The ".rawsample" files directly in the folder (letter case of the extension ignored), in the
    order the file system lists them. */
std::vector<CacheFileInfo> listCacheFiles (const juce::File& folder);

/** The files to delete, oldest first, so that the rest holds at most maxBytes and the volume,
    counting every deleted file's size as freed, has at least minFreeBytes free (or no file is
    left). Files of equal age go in their listed order. Pure: it neither looks at nor changes
    the disk. */
std::vector<CacheFileInfo> planCacheRemovals (std::vector<CacheFileInfo> files, juce::uint64 maxBytes,
                                              juce::uint64 freeBytes, juce::uint64 minFreeBytes);

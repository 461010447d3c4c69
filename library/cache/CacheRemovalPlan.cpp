/*
 * Lists the render cache files of a folder and picks those to delete. The listing touches the
 * disk, while the plan works on the listed sizes and times alone.
 */
#include "library/cache/CacheRemovalPlan.h"

#include "library/cache/RenderCacheFile.h"

#include <algorithm>

std::vector<CacheFileInfo> listCacheFiles (const juce::File& folder)
{
    std::vector<CacheFileInfo> files;
    if (! folder.isDirectory())
        return files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (file.getFileName().endsWithIgnoreCase (RenderCacheFile::extension))
            files.push_back ({ file, static_cast<juce::uint64> (entry.getFileSize()), entry.getModificationTime().toMilliseconds() });
    }

    return files;
}

std::vector<CacheFileInfo> planCacheRemovals (std::vector<CacheFileInfo> files, juce::uint64 maxBytes,
                                              juce::uint64 freeBytes, juce::uint64 minFreeBytes)
{
    // A stable sort keeps files of equal age in their listed order.
    std::stable_sort (files.begin(), files.end(),
                      [] (const CacheFileInfo& a, const CacheFileInfo& b) { return a.modified < b.modified; });

    juce::uint64 total = 0;
    for (const auto& file : files)
        total += file.size;

    std::vector<CacheFileInfo> removals;
    for (auto& file : files)
    {
        // Both limits must hold before it stops. With enough free space, a limit of 100 and files
        // of 60, 50 and 40 bytes from the oldest on, removing the first leaves 90 and ends the
        // loop.
        if (total <= maxBytes && freeBytes >= minFreeBytes)
            break;

        total -= file.size;
        freeBytes += file.size;
        removals.push_back (std::move (file));
    }

    return removals;
}

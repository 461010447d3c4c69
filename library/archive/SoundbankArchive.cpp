/*
 * Joins the reader's paths and table records into one list while constructing, so the table is
 * read at once and a refused archive ends up with no files.
 */
#include "library/archive/SoundbankArchive.h"

SoundbankArchive::SoundbankArchive (const juce::File& archiveFile)
    : GNFileArchiveReader (archiveFile)
{
    // This call reads the table; getEntries then returns the same result.
    const auto& paths = getFilePaths();
    const auto& archiveEntries = getEntries();
    files.reserve ((size_t) paths.size());

    for (int i = 0; i < paths.size(); ++i)
    {
        const auto entryIndex = getEntryIndexOfFile (i);
        const auto& entry = archiveEntries[(size_t) entryIndex];
        files.push_back ({ paths[i], entry.size, juce::Time (entry.modificationTime), entryIndex });
    }
}

int SoundbankArchive::indexOf (const juce::String& path) const
{
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].path == path)
            return (int) i;

    return -1;
}

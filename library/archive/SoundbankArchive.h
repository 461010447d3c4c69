#pragma once

#include "library/archive/GNFileArchiveReader.h"

/** One file of an archive. */
struct ArchiveFileInfo
{
    juce::String path;
    std::int64_t size = 0;
    juce::Time modificationTime;
    int entryIndex = 0;
};

/** An archive reader with its entry table read and one ArchiveFileInfo per file. Paths compare
    case-sensitively. */
class SoundbankArchive : public GNFileArchiveReader
{
public:
    explicit SoundbankArchive (const juce::File& archiveFile);

    int getNumFiles() const noexcept { return (int) files.size(); }
    const ArchiveFileInfo& getFileInfo (int index) const { return files[(size_t) index]; }

    /** The position of the first file whose path equals path exactly, −1 when there is none. */
    int indexOf (const juce::String& path) const;

    /** A stream over the i-th file's data; see GNFileArchiveReader::createEntryStream. */
    std::unique_ptr<juce::InputStream> openEntry (int index) const { return createEntryStream (index); }

private:
    std::vector<ArchiveFileInfo> files;
};

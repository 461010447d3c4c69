#pragma once

#include "library/archive/ArchiveFormat.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Reads a soundbank archive: checks its header when constructed, reads its entry table on first
    use, turns the table into file paths ("Folder/Sub/file.wav") and opens streams over file data.
    Every count, offset and length is checked against the file's size before anything is
    allocated or read, and paths and folder nesting against ArchiveFormat::maxPathLength and
    ArchiveFormat::maxFolderDepth; an archive that fails a check gets a status other than 0 and
    no files.
    Keeps no file open between calls. */
class GNFileArchiveReader
{
public:
    /** One record of the entry table. A negative size marks a folder. */
    struct RawEntry
    {
        std::int32_t reserved1 = 0, reserved2 = 0;
        std::int64_t size = 0;
        std::int64_t dataOffset = 0;
        std::int32_t reserved3 = 0, reserved4 = 0;
        std::int32_t parentIndex = 0;
        juce::String name;
        std::int64_t modificationTime = 0;

        bool isFolder() const noexcept { return size < 0; }
    };

    explicit GNFileArchiveReader (const juce::File& archiveFile);
    virtual ~GNFileArchiveReader() = default;

    /** 0 when the archive is usable, else one of the codes of ArchiveFormat::Status. */
    int getStatus() const noexcept { return status; }

    /** The header's entry count, 0 while the status is not 0. */
    int getEntryCount() const noexcept { return status == ArchiveFormat::usable ? entryCount : 0; }

    /** The table records in table order; reads the table on first use. */
    const std::vector<RawEntry>& getEntries();

    /** One path per file entry (folders left out) in table order; reads the table on first use. */
    const juce::StringArray& getFilePaths();

    /** The 0-based table index of the i-th file, 0 when i is out of range. */
    int getEntryIndexOfFile (int fileIndex) const noexcept;

    /** A stream over the data of the i-th file that owns its own file handle, so it may outlive
        this reader; null when i is out of range or the file cannot be opened. */
    std::unique_ptr<juce::InputStream> createEntryStream (int fileIndex) const;

    const juce::File& getFile() const noexcept { return file; }
    std::int64_t getFileSize() const noexcept { return fileSize; }

private:
    int readArchiveHeader();
    int readArchiveEntryTable();
    static RawEntry readArchiveEntry (juce::InputStream& input);
    void readTableOnce();

    juce::File file;
    std::int64_t fileSize = 0;
    std::uint32_t magic = 0;
    std::int32_t entryTableOffset = 0;
    std::int32_t reserved = 0;
    std::uint32_t version = 0;
    std::int32_t entryCount = 0;

    std::vector<RawEntry> entries;
    juce::StringArray filePaths;
    juce::Array<int> fileEntryIndices;
    int status = ArchiveFormat::notFound;
    bool tableRead = false;

    JUCE_DECLARE_NON_COPYABLE (GNFileArchiveReader)
};

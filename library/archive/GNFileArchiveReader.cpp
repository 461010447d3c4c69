/*
 * Parses a soundbank archive in two steps and opens streams over its file data. The constructor
 * checks the header and sets status, entryTableOffset and entryCount. The first request for
 * entries or paths then walks the table once and fills entries, filePaths and fileEntryIndices
 * together, or clears all three when a check fails. Lookups by file index rest on these lists, so
 * they find no file until the table has been read.
 */
#include "library/archive/GNFileArchiveReader.h"

#include "library/files/RegularFileInputStream.h"

namespace
{
using namespace ArchiveFormat;

/** Decodes big-endian UTF-16 up to the first zero unit; unpaired surrogates become U+FFFD. */
juce::String decodeName (const std::uint8_t* bytes)
{
    std::uint16_t units[nameUnits];
    int length = 0;
    while (length < nameUnits)
    {
        units[length] = (std::uint16_t) ((bytes[2 * length] << 8) | bytes[2 * length + 1]);
        if (units[length] == 0)
            break;
        ++length;
    }

    // One place more than there are units, for the closing zero that marks the end of the text; a
    // surrogate pair only makes the count smaller.
    juce::juce_wchar characters[nameUnits + 1];
    int count = 0;
    for (int i = 0; i < length; ++i)
    {
        const auto unit = units[i];
        const bool high = unit >= 0xd800 && unit <= 0xdbff;
        const bool low = unit >= 0xdc00 && unit <= 0xdfff;

        if (high && i + 1 < length && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff)
        {
            // The units 0xD83D 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra
            // step of i then skips the low unit, which would otherwise become U+FFFD.
            characters[count++] = 0x10000 + (((juce::juce_wchar) unit - 0xd800) << 10) + ((juce::juce_wchar) units[i + 1] - 0xdc00);
            ++i;
        }
        else
        {
            characters[count++] = (high || low) ? (juce::juce_wchar) 0xfffd : (juce::juce_wchar) unit;
        }
    }

    characters[count] = 0;
    return juce::String (juce::CharPointer_UTF32 (characters));
}
} // namespace

GNFileArchiveReader::GNFileArchiveReader (const juce::File& archiveFile)
    : file (archiveFile)
{
    status = readArchiveHeader();
}

int GNFileArchiveReader::readArchiveHeader()
{
    // Only a regular file is an archive: a folder, a FIFO or a device in its place is not found
    // (opening or reading a FIFO would hold up the thread for good).
    if (RegularFileInputStream::kindOf (file) != RegularFileInputStream::Kind::regular)
        return notFound;

    const auto fileStream = RegularFileInputStream::open (file);
    if (fileStream == nullptr)
        return notAccessible;

    fileSize = fileStream->getTotalLength();
    if (fileSize <= 0)
        return notAccessible;

    juce::BufferedInputStream input (*fileStream, headerBufferSize);

    magic = (std::uint32_t) input.readIntBigEndian();
    if (magic != ArchiveFormat::magic)
        return invalid;

    entryTableOffset = input.readIntBigEndian();
    reserved = input.readIntBigEndian();
    version = (std::uint32_t) input.readIntBigEndian();
    if (version > supportedVersion)
        return invalid;

    // Two records straight after the 20-byte header need a file of at least 20 + 2 * 556 = 1132
    // bytes. The check below computes in 64 bits because a large count times the record size would
    // overflow 32.
    entryCount = input.readIntBigEndian();
    if (entryCount == 0)
        return empty;

    // The whole table must lie inside the file before a single record is allocated.
    if (entryCount < 0 || entryTableOffset < 0
        || (std::int64_t) entryTableOffset + (std::int64_t) recordSize * entryCount > fileSize)
        return invalid;

    return usable;
}

const std::vector<GNFileArchiveReader::RawEntry>& GNFileArchiveReader::getEntries()
{
    readTableOnce();
    return entries;
}

const juce::StringArray& GNFileArchiveReader::getFilePaths()
{
    readTableOnce();
    return filePaths;
}

void GNFileArchiveReader::readTableOnce()
{
    if (status != usable || tableRead)
        return;

    tableRead = true;
    // The table can still turn a usable status into an error, so a status fetched before this
    // point may no longer hold.
    status = readArchiveEntryTable();

    if (status != usable)
    {
        entries.clear();
        filePaths.clear();
        fileEntryIndices.clear();
    }
}

int GNFileArchiveReader::readArchiveEntryTable()
{
    // The header check sets only an upper limit on the version, so version 0 gets as far as this
    // and is refused here.
    if (version == 0)
        return invalid;

    const auto fileStream = RegularFileInputStream::open (file);
    if (fileStream == nullptr)
        return notAccessible;

    juce::BufferedInputStream input (*fileStream, tableBufferSize);
    input.setPosition (entryTableOffset);

    entries.reserve ((size_t) entryCount);

    // The open folders from the outermost in: each one's table position and the length of the
    // path prefix before its name. prefix holds "Outer/Inner/" for the innermost one.
    struct OpenFolder
    {
        int position;
        int prefixLengthBefore;
    };
    std::vector<OpenFolder> stack;
    juce::String prefix;

    while ((int) entries.size() < entryCount)
    {
        entries.push_back (readArchiveEntry (input));
        const auto& entry = entries.back();
        // Taken after the push, so positions count from 1, as parentIndex does. With the records
        // "Kit" (parent 0), "a.wav" (parent 1) and "b.wav" (parent 0), the paths are "Kit/a.wav"
        // and "b.wav", and fileEntryIndices holds 1 and 2.
        const auto position = (int) entries.size();

        // Closes folders until the entry's parent is innermost. A parentIndex that names no open
        // folder empties the stack, which puts the entry at the top level.
        while (! stack.empty() && stack.back().position != entry.parentIndex)
        {
            prefix = prefix.substring (0, stack.back().prefixLengthBefore);
            stack.pop_back();
        }

        // The extra 1 is the slash a folder adds. It is counted for files too, so a file path
        // reaches at most 4095 characters.
        if (prefix.length() + entry.name.length() + 1 > maxPathLength)
            return invalid;

        if (entry.isFolder())
        {
            if ((int) stack.size() >= maxFolderDepth)
                return invalid;

            stack.push_back ({ position, prefix.length() });
            prefix << entry.name << "/";
            continue;
        }

        // Subtracting keeps the check free of overflow, which offset plus size could cause. In a
        // file of 1000 bytes, offset 900 allows a size of 100 but not 101; an offset past the end
        // makes the right side negative and fails as well.
        if (entry.dataOffset < 0 || entry.size > fileSize - entry.dataOffset)
            return invalid;

        filePaths.add (prefix + entry.name);
        fileEntryIndices.add (position - 1);
    }

    return usable;
}

GNFileArchiveReader::RawEntry GNFileArchiveReader::readArchiveEntry (juce::InputStream& input)
{
    RawEntry entry;
    // The reads follow the record layout and must keep this order: 36 bytes of numbers, 512 of
    // name and 8 of time make the 556 of recordSize.
    entry.reserved1 = input.readIntBigEndian();
    entry.reserved2 = input.readIntBigEndian();
    entry.size = input.readInt64BigEndian();
    entry.dataOffset = input.readInt64BigEndian();
    entry.reserved3 = input.readIntBigEndian();
    entry.reserved4 = input.readIntBigEndian();
    entry.parentIndex = input.readIntBigEndian();

    // Zeroed first, so that after a short read the name ends where the bytes ran out.
    std::uint8_t nameBytes[2 * nameUnits] = {};
    input.read (nameBytes, (int) sizeof (nameBytes));
    entry.name = decodeName (nameBytes);

    entry.modificationTime = input.readInt64BigEndian();
    return entry;
}

int GNFileArchiveReader::getEntryIndexOfFile (int fileIndex) const noexcept
{
    return juce::isPositiveAndBelow (fileIndex, fileEntryIndices.size()) ? fileEntryIndices.getUnchecked (fileIndex) : 0;
}

std::unique_ptr<juce::InputStream> GNFileArchiveReader::createEntryStream (int fileIndex) const
{
    if (! juce::isPositiveAndBelow (fileIndex, fileEntryIndices.size()))
        return nullptr;

    const auto& entry = entries[(size_t) fileEntryIndices.getUnchecked (fileIndex)];

    auto fileStream = RegularFileInputStream::open (file);
    if (fileStream == nullptr)
        return nullptr;

    // The subregion stream takes over the file stream and deletes it with itself, which is what
    // lets it outlive the reader.
    return std::make_unique<juce::SubregionStream> (fileStream.release(), entry.dataOffset, entry.size, true);
}

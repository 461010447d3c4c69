/*
 * Builds a soundbank archive from a tree of folders and files held in memory. Callers first fill
 * the tree, by path or folder by folder; serialising then flattens it into a list of records,
 * assigns data offsets, and writes header, records and file data in that order. The tree is left
 * unchanged, so it can be extended and serialised again.
 */
#include "tools/soundbank/SoundbankArchiveWriter.h"

namespace vendril::tools
{
namespace
{
struct Record
{
    std::int64_t size = 0;
    std::int64_t dataOffset = 0;
    // The parent folder's position in the record list, counted from 1; 0 means the top level.
    int parentIndex = 0;
    juce::String name;
    std::int64_t modificationTime = 0;
    // Points into the tree, which must stay unchanged while the record is in use. Null marks a
    // folder.
    const juce::MemoryBlock* data = nullptr;
};

// The fields must add up to recordSize, because the data offsets are computed from it: 36 bytes
// before the name, 512 for the name and 8 for the time make 556.
void writeRecord (juce::OutputStream& out, const Record& record)
{
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeInt64BigEndian (record.size);
    out.writeInt64BigEndian (record.dataOffset);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (record.parentIndex);

    // 256 UTF-16 units, big-endian, zero-padded; a name of exactly 256 units has no zero.
    const auto utf16 = record.name.toUTF16();
    int written = 0;
    // Longer names are cut at 256 units, which can split a character that takes two.
    for (auto p = utf16.getAddress(); *p != 0 && written < 256; ++p, ++written)
        out.writeShortBigEndian ((short) *p);
    for (; written < 256; ++written)
        out.writeShortBigEndian (0);

    out.writeInt64BigEndian (record.modificationTime);
}
} // namespace

// Doesn't look for an equal name, so a repeated call adds a second folder. The returned reference
// survives later additions: the vector may move its nodes, but the folder itself stays where it is
// on the heap.
SoundbankArchiveWriter::Folder& SoundbankArchiveWriter::Folder::addFolder (const juce::String& name)
{
    Node node;
    node.name = name;
    node.folder = std::make_unique<Folder>();
    children.push_back (std::move (node));
    return *children.back().folder;
}

void SoundbankArchiveWriter::Folder::addFile (const juce::String& name, juce::MemoryBlock data, std::int64_t modificationTime)
{
    Node node;
    node.name = name;
    node.data = std::move (data);
    node.modificationTime = modificationTime;
    children.push_back (std::move (node));
}

void SoundbankArchiveWriter::addFile (const juce::String& path, juce::MemoryBlock data)
{
    auto names = juce::StringArray::fromTokens (path, "/", {});
    auto* folder = &top;

    // All names but the last are folders: "Loops/01drm096_1.wav" finds or makes "Loops" and leaves
    // the rest as the file name.
    for (int i = 0; i < names.size() - 1; ++i)
    {
        Folder* existing = nullptr;
        // A file of the same name is no match, and of several equal folders the last one wins.
        for (auto& child : folder->children)
            if (child.folder != nullptr && child.name == names[i])
                existing = child.folder.get();

        folder = existing != nullptr ? existing : &folder->addFolder (names[i]);
    }

    folder->addFile (names[names.size() - 1], std::move (data));
}

juce::String SoundbankArchiveWriter::makeInfoPlist (const juce::String& title, const juce::String& genre,
                                                    const juce::String& serial, const juce::String& randomEnabled)
{
    juce::XmlElement plist ("plist");
    plist.setAttribute ("version", "1.0");
    auto* dict = plist.createNewChildElement ("dict");

    const std::pair<const char*, juce::String> pairs[] = {
        { "title", title },
        { "genre", genre },
        { "serial", serial },
        { "randomEnabled", randomEnabled }
    };
    for (const auto& [key, value] : pairs)
    {
        // Keys and values are siblings, so a value belongs to its key only by coming directly
        // after it.
        dict->createNewChildElement ("key")->addTextElement (key);
        dict->createNewChildElement ("string")->addTextElement (value);
    }

    return plist.toString();
}

void SoundbankArchiveWriter::addInfoPlist (const juce::String& title, const juce::String& genre,
                                           const juce::String& serial, const juce::String& randomEnabled)
{
    const auto text = makeInfoPlist (title, genre, serial, randomEnabled);
    // The byte count leaves out the terminating zero, so the file holds the text alone.
    top.addFile ("Info.plist", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::MemoryBlock SoundbankArchiveWriter::toMemoryBlock() const
{
    // Depth first: each folder's record, then its contents, so that parent positions come first.
    std::vector<Record> records;
    std::function<void (const Folder&, int)> walk = [&] (const Folder& folder, int parentPosition) {
        for (const auto& child : folder.children)
        {
            Record record;
            record.name = child.name;
            record.parentIndex = parentPosition;
            record.modificationTime = child.modificationTime;

            if (child.folder != nullptr)
            {
                // A size of -1 marks a folder, which sets it apart from an empty file with size 0.
                record.size = -1;
                records.push_back (record);
                // After the push, the list size is this folder's position counted from 1. In the
                // demo soundbank "Info.plist" is 1 and the first kit folder 2, so the kit's four
                // files carry parent 2.
                walk (*child.folder, (int) records.size());
            }
            else
            {
                record.size = (std::int64_t) child.data.getSize();
                record.data = &child.data;
                records.push_back (record);
            }
        }
    };
    walk (top, 0);

    // The data starts after the whole table, so offsets can be set only once the walk has counted
    // the records: 14 records put the first byte at 20 + 14 * 556 = 7804.
    auto dataOffset = (std::int64_t) headerSize + (std::int64_t) recordSize * (std::int64_t) records.size();
    for (auto& record : records)
    {
        // Folders keep offset 0 and must be skipped, as their size of -1 would pull the next
        // offset back.
        if (record.data == nullptr)
            continue;

        record.dataOffset = dataOffset;
        dataOffset += record.size;
    }

    juce::MemoryOutputStream out;
    writeHeader (out, (int) records.size());

    for (const auto& record : records)
        writeRecord (out, record);

    // Must follow the order of the offset pass above, without padding, or the stored offsets would
    // point at the wrong bytes.
    for (const auto& record : records)
        if (record.data != nullptr)
            out.write (record.data->getData(), record.data->getSize());

    return out.getMemoryBlock();
}

void SoundbankArchiveWriter::writeHeader (juce::OutputStream& out, int entryCount)
{
    // Big-endian order puts the bytes "GNFA" at the start of the file. The five 4-byte fields
    // together fill headerSize.
    out.writeIntBigEndian ((int) 0x474E4641);
    out.writeIntBigEndian (headerSize);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (1);
    out.writeIntBigEndian (entryCount);
}

// Assembles the whole archive in memory before touching the file; returns false if the file could
// not be replaced.
bool SoundbankArchiveWriter::writeTo (const juce::File& file) const
{
    const auto bytes = toMemoryBlock();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace vendril::tools

/*
 * Checks how soundbank archives are opened, listed and read, using files built in a temporary
 * folder. Ordinary archives come from SoundbankArchiveWriter, and some have single header or
 * record fields overwritten afterwards. Raw tables are written record by record where a test needs
 * to choose parent positions and name units itself. The same damaged file goes through both
 * GNFileArchiveReader and SoundbankArchive, because some faults show up only in the second. The
 * last test writes random trees and compares paths, order and bytes after reading them back.
 */
#include "library/archive/SoundbankArchive.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/HostileSoundbanks.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace
{
using vendril::test::TemporaryFolder;
using vendril::tools::SoundbankArchiveWriter;

constexpr int recordSize = SoundbankArchiveWriter::recordSize;
constexpr int headerSize = SoundbankArchiveWriter::headerSize;

// Writes the value with its highest byte first: 0x01020304 at offset 4 puts 01 02 03 04 into bytes
// 4 to 7. The block does not grow, so offset + 4 must lie within it.
void putInt32 (juce::MemoryBlock& bytes, size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + (size_t) i] = (char) (value >> (24 - 8 * i));
}

void putInt64 (juce::MemoryBlock& bytes, size_t offset, std::uint64_t value)
{
    // The high half goes first to keep the whole number big-endian: 1 << 40 is written as
    // 0x00000100 followed by four zero bytes.
    putInt32 (bytes, offset, (std::uint32_t) (value >> 32));
    putInt32 (bytes, offset + 4, (std::uint32_t) value);
}

// Holds for archives whose table directly follows the header. Callers add the place of a field
// within the record: 8 for the size, 16 for the data offset.
size_t recordOffset (int index) { return (size_t) (headerSize + recordSize * index); }

// The byte count leaves out the terminating zero, so the block holds exactly the text.
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

/** Records: Info.plist (0), folder A (1), A/x.wav (2, 64 bytes). */
juce::MemoryBlock smallArchive()
{
    SoundbankArchiveWriter writer;
    writer.root().addFile ("Info.plist", bytesOf ("<plist/>"));
    writer.root().addFolder ("A").addFile ("x.wav", juce::MemoryBlock (64, true));
    return writer.toMemoryBlock();
}

/** A table written record by record: name units, size (negative for a folder), parent position. */
struct RawRecord
{
    // Raw UTF-16 units rather than a string, so that a test can give unpaired surrogates. At most
    // 256 are written; further ones are dropped.
    std::vector<std::uint16_t> name;
    std::int64_t size;
    // Counted from one, with 0 for the root: a parent of 1 means the folder in record 0.
    int parentIndex;
};

// Widens one char at a time, which is right for ASCII only. Names beyond ASCII are listed as units
// in the cases themselves.
std::vector<std::uint16_t> units (const char* text)
{
    std::vector<std::uint16_t> result;
    for (auto* p = text; *p != 0; ++p)
        result.push_back ((std::uint16_t) *p);
    return result;
}

juce::MemoryBlock rawArchive (const std::vector<RawRecord>& records)
{
    juce::MemoryOutputStream out;
    SoundbankArchiveWriter::writeHeader (out, (int) records.size());

    // File data starts right after the table. With three records the first file's bytes begin at
    // headerSize + 3 * recordSize.
    auto dataOffset = (std::int64_t) headerSize + recordSize * (std::int64_t) records.size();
    for (const auto& record : records)
    {
        // One pass writes 556 bytes: 36 of numbers, 512 of name and 8 at the end. The data offsets
        // are worked out with recordSize, so any change to these fields has to keep the two equal.
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        out.writeInt64BigEndian (record.size);
        out.writeInt64BigEndian (record.size >= 0 ? dataOffset : 0);
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (record.parentIndex);
        // The name field has a fixed length and is filled up with zeros. A name of 256 units fills
        // it completely and leaves no terminating zero.
        for (int i = 0; i < 256; ++i)
            out.writeShortBigEndian ((short) (i < (int) record.name.size() ? record.name[(size_t) i] : 0));
        out.writeInt64BigEndian (0);
        // A folder's size is negative and must not move the offset back, hence the maximum with 0.
        dataOffset += juce::jmax ((std::int64_t) 0, record.size);
    }

    // The data has to follow in table order, since the offsets above were added up in that order.
    // For a folder the inner loop does not run at all, its size being negative.
    for (const auto& record : records)
        for (std::int64_t i = 0; i < record.size; ++i)
            out.writeByte ((char) i);

    return out.getMemoryBlock();
}

class ArchiveFiles : public ::testing::Test
{
protected:
    // With the default name a second call in the same test replaces the first file.
    juce::File write (const juce::MemoryBlock& bytes, const juce::String& name = "bank.vendril") const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    TemporaryFolder folder;
};

//==============================================================================
struct StatusCase
{
    const char* name;
    // A function rather than a finished file, because the temporary folder exists only once the
    // test object has been made.
    std::function<juce::File (const TemporaryFolder&)> makeFile;
    // Status of GNFileArchiveReader right after construction. Where it is 0 and archiveStatus is
    // 402, the header passes and the fault is found further on.
    int headerStatus;
    int archiveStatus;
};

// Works for an empty block too: the file is created first and simply gets no bytes.
// File::replaceWithData would delete the file when given no data, and the EmptyFile case would
// turn into a missing file.
juce::File writeTo (const TemporaryFolder& folder, const juce::MemoryBlock& bytes)
{
    const auto file = folder.getChildFile ("bank.vendril");
    file.create();
    juce::FileOutputStream out (file);
    out.truncate();
    if (! bytes.isEmpty())
        out.write (bytes.getData(), bytes.getSize());
    // The stream is destroyed on return, which flushes it, so the caller opens a complete file.
    return file;
}

// Puts the patch off until the test runs and applies it to a newly built archive, so no case sees
// another's changes.
std::function<juce::File (const TemporaryFolder&)> patched (std::function<void (juce::MemoryBlock&)> patch)
{
    return [patch] (const TemporaryFolder& folder) {
        auto bytes = smallArchive();
        patch (bytes);
        return writeTo (folder, bytes);
    };
}

class ArchiveStatus : public ::testing::TestWithParam<StatusCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (ArchiveStatus, IsDecidedBeforeAnythingIsReadOrAllocatedForATable)
{
    const auto file = GetParam().makeFile (folder);

    // Made outside the counted scope so that its own allocations stay out of the figure.
    const GNFileArchiveReader reader (file);
    EXPECT_EQ (reader.getStatus(), GetParam().headerStatus);

    std::size_t allocated = 0;
    std::unique_ptr<SoundbankArchive> archiveOwner;
    {
        // Counts the archive's construction alone. The figure has to be taken before this object
        // goes, while the archive itself lives on for the checks below.
        const vendril::test::ScopedAllocationCount allocations;
        archiveOwner = std::make_unique<SoundbankArchive> (file);
        allocated = allocations.bytes();
    }
    const auto& archive = *archiveOwner;

    EXPECT_EQ (archive.getStatus(), GetParam().archiveStatus);
    // A failed archive must act like an empty one. The bound of 1 MiB shows that a false count was
    // not believed: at 556 bytes a record, the HugeCount table would take more than a terabyte.
    if (archive.getStatus() != 0)
    {
        EXPECT_EQ (archive.getNumFiles(), 0);
        EXPECT_EQ (archive.getEntryCount(), 0);
        EXPECT_EQ (archive.indexOf ("A/x.wav"), -1);
        EXPECT_EQ (archive.openEntry (0), nullptr);
        EXPECT_LT (allocated, 1024u * 1024u);
    }
}

// The patches hit the header at byte 0 (magic), 4 (table offset), 12 (version) and 16 (count), or
// record 2, which is A/x.wav. TablePastTheEnd starts the table 600 bytes before the end, too
// little for three records of 556 bytes. SizeThatOverflows uses the largest signed 64-bit size, so
// adding any positive data offset to it would overflow.
INSTANTIATE_TEST_SUITE_P (
    Cases, ArchiveStatus,
    ::testing::Values (
        StatusCase { "Usable", patched ([] (auto&) {}), 0, 0 },
        StatusCase { "MissingFile", [] (const auto& f) { return f.getChildFile ("none.vendril"); }, 404, 404 },
        StatusCase { "Folder", [] (const auto& f) { return f.get(); }, 404, 404 },
        StatusCase { "Fifo",
                     [] (const auto& f) {
                         // Opening a FIFO in the plain blocking way waits until a writer appears.
                         // A reader that did so would hang the test here instead of failing it.
                         const auto fifo = f.getChildFile ("fifo.vendril");
                         ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
                         return fifo;
                     },
                     404, 404 },
        StatusCase { "EmptyFile", [] (const auto& f) { return writeTo (f, {}); }, 403, 403 },
        StatusCase { "BadMagic", patched ([] (auto& b) { putInt32 (b, 0, 0x474E4642); }), 402, 402 },
        StatusCase { "VersionTwo", patched ([] (auto& b) { putInt32 (b, 12, 2); }), 402, 402 },
        StatusCase { "VersionZeroFailsWhenTheTableIsRead", patched ([] (auto& b) { putInt32 (b, 12, 0); }), 0, 402 },
        StatusCase { "CountZero", patched ([] (auto& b) { putInt32 (b, 16, 0); }), 401, 401 },
        StatusCase { "ShorterThanAHeader", [] (const auto& f) { return writeTo (f, bytesOf ("GNFA\x01\x02")); }, 401, 401 },
        StatusCase { "NegativeCount", patched ([] (auto& b) { putInt32 (b, 16, 0xffffffffu); }), 402, 402 },
        StatusCase { "HugeCount", patched ([] (auto& b) { putInt32 (b, 16, 0x7fffffffu); }), 402, 402 },
        StatusCase { "NegativeTableOffset", patched ([] (auto& b) { putInt32 (b, 4, 0x80000000u); }), 402, 402 },
        StatusCase { "TablePastTheEnd", patched ([] (auto& b) { putInt32 (b, 4, (std::uint32_t) b.getSize() - 600); }), 402, 402 },
        StatusCase { "TruncatedFile",
                     [] (const auto& f) {
                         auto b = smallArchive();
                         // Taking ten bytes off the end leaves the header whole, so the first
                         // status is still 0 and only the archive reports 402.
                         b.setSize (b.getSize() - 10);
                         return writeTo (f, b);
                     },
                     0, 402 },
        StatusCase { "EntryPastTheEnd", patched ([] (auto& b) { putInt64 (b, recordOffset (2) + 16, 1ull << 40); }), 0, 402 },
        StatusCase { "NegativeDataOffset", patched ([] (auto& b) { putInt64 (b, recordOffset (2) + 16, ~0ull); }), 0, 402 },
        StatusCase { "SizeThatOverflows", patched ([] (auto& b) { putInt64 (b, recordOffset (2) + 8, 0x7fffffffffffffffull); }), 0, 402 },
        StatusCase { "PathsLongerThanAnyArchiveNeeds",
                     [] (const auto& f) { return writeTo (f, vendril::tools::makeOverlongPathArchive()); },
                     0, 402 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct TreeCase
{
    const char* name;
    std::vector<RawRecord> records;
    // Files only, in table order; folders show up just as parts of these paths.
    juce::StringArray paths;
    // For each path the position of its record in the table, where folders count too.
    std::vector<int> entryIndices;
};

class ArchivePaths : public ::testing::TestWithParam<TreeCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (ArchivePaths, FollowTheFolderStack)
{
    const auto file = folder.getChildFile ("tree.vendril");
    const auto bytes = rawArchive (GetParam().records);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    GNFileArchiveReader reader (file);
    ASSERT_EQ (reader.getStatus(), 0);

    EXPECT_EQ (reader.getFilePaths(), GetParam().paths);
    // Entries include the folders, so their number is that of the records and not that of the
    // paths.
    EXPECT_EQ ((int) reader.getEntries().size(), (int) GetParam().records.size());
    for (size_t i = 0; i < GetParam().entryIndices.size(); ++i)
        EXPECT_EQ (reader.getEntryIndexOfFile ((int) i), GetParam().entryIndices[i]);
    // An index outside the list gives 0, which is also the position of a real record, so callers
    // cannot tell the two apart from the result.
    EXPECT_EQ (reader.getEntryIndexOfFile (99), 0);
}

// In PopsBackToOuterFolders, y names parent 1, so B is left and A stays, giving A/y; z names 0 and
// lands in the root. A parent of 7 matches no open folder, so x ends up in the root too. The pair
// d83c dfb5 becomes one character of four UTF-8 bytes, while a surrogate without its partner
// becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P (
    Trees, ArchivePaths,
    ::testing::Values (
        TreeCase { "NestedFolders", { { units ("A"), -1, 0 }, { units ("B"), -1, 1 }, { units ("x.wav"), 3, 2 } }, { "A/B/x.wav" }, { 2 } },
        TreeCase { "PopsBackToOuterFolders",
                   { { units ("A"), -1, 0 }, { units ("B"), -1, 1 }, { units ("x"), 1, 2 }, { units ("y"), 1, 1 }, { units ("z"), 1, 0 } },
                   { "A/B/x", "A/y", "z" },
                   { 2, 3, 4 } },
        TreeCase { "UnmatchedParentEmptiesTheStack", { { units ("A"), -1, 0 }, { units ("x"), 0, 7 } }, { "x" }, { 1 } },
        TreeCase { "FoldersOnly", { { units ("A"), -1, 0 }, { units ("B"), -1, 1 } }, {}, {} },
        TreeCase { "FullLengthName", { { std::vector<std::uint16_t> (256, 'n'), 1, 0 } }, { juce::String::repeatedString ("n", 256) }, { 0 } },
        TreeCase { "SurrogatePair", { { { 0xd83c, 0xdfb5, '.', 'w' }, 1, 0 } }, { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5.w")) }, { 0 } },
        TreeCase { "UnpairedSurrogatesBecomeReplacementCharacters", { { { 'a', 0xd800, 'b', 0xdc00 }, 1, 0 } }, { juce::String (juce::CharPointer_UTF8 ("a\xef\xbf\xbd"
                                                                                                                                                        "b\xef\xbf\xbd")) },
                   { 0 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (ArchiveFiles, LookupIsCaseSensitive)
{
    SoundbankArchiveWriter writer;
    writer.root().addFile ("Info.plist", bytesOf ("x"));
    const SoundbankArchive archive (write (writer.toMemoryBlock()));

    EXPECT_EQ (archive.indexOf ("Info.plist"), 0);
    EXPECT_EQ (archive.indexOf ("info.plist"), -1);
}

//==============================================================================
TEST_F (ArchiveFiles, AnEntryStreamIsRelativeToItsRegionAndOutlivesItsArchive)
{
    juce::MemoryBlock data;
    // Ten letters repeated 30 times, so any position tells which letter to expect: byte 295 is f.
    for (int i = 0; i < 300; ++i)
        data.append (&"abcdefghij"[i % 10], 1);

    SoundbankArchiveWriter writer;
    writer.root().addFile ("empty.wav", {});
    writer.root().addFolder ("F").addFile ("data.wav", data, 1234567890123);
    const auto file = write (writer.toMemoryBlock());

    // Declared outside the block so that the streams are used after the archive is gone; they may
    // not lean on the archive object.
    std::unique_ptr<juce::InputStream> stream, empty;
    {
        const SoundbankArchive archive (file);
        ASSERT_EQ (archive.getNumFiles(), 2);
        EXPECT_EQ (archive.getFileInfo (1).path, "F/data.wav");
        EXPECT_EQ (archive.getFileInfo (1).size, 300);
        // The file is number 1 among the files but record 2 in the table, since folder F takes
        // record 1.
        EXPECT_EQ (archive.getFileInfo (1).entryIndex, 2);
        EXPECT_EQ (archive.getFileInfo (1).modificationTime.toMilliseconds(), 1234567890123);

        stream = archive.openEntry (archive.indexOf ("F/data.wav"));
        empty = archive.openEntry (0);
    }

    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 300);
    EXPECT_EQ (stream->getPosition(), 0);

    char first[10] = {};
    EXPECT_EQ (stream->read (first, 10), 10);
    EXPECT_EQ (std::memcmp (first, data.getData(), 10), 0);
    EXPECT_EQ (stream->getPosition(), 10);

    // Five bytes before the end of the entry: a read of ten must stop there and return 5, whatever
    // the file holds beyond it.
    ASSERT_TRUE (stream->setPosition (295));
    char tail[10] = {};
    EXPECT_EQ (stream->read (tail, 10), 5);
    EXPECT_EQ (std::memcmp (tail, static_cast<const char*> (data.getData()) + 295, 5), 0);
    EXPECT_TRUE (stream->isExhausted());

    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getTotalLength(), 0);
    EXPECT_TRUE (empty->isExhausted());
    EXPECT_EQ (empty->read (first, 10), 0);
}

//==============================================================================
/** Random trees written by the writer read back with the same paths, in the same order, and the
    same bytes. */
class ArchiveRoundTrip : public ArchiveFiles
{
protected:
    juce::String randomName (std::mt19937& random)
    {
        // Leaves out the slash, which separates folders in a path. The last two characters take
        // several bytes in UTF-8; length() and the index count characters, so they are drawn
        // whole.
        static const juce::String alphabet (juce::CharPointer_UTF8 ("abcXYZ019 ._-'%\xc3\xa4\xe6\x97\xa5"));
        juce::String name;
        const auto length = std::uniform_int_distribution<int> (1, 20) (random);
        for (int i = 0; i < length; ++i)
            name += alphabet[std::uniform_int_distribution<int> (0, alphabet.length() - 1) (random)];
        return name;
    }

    // Adds up to four children to a folder and notes each file in expected. A child becomes a
    // folder one time in three, down to four levels. The generator is passed by reference so that
    // the whole tree draws from one sequence.
    void fill (SoundbankArchiveWriter::Folder& into, const juce::String& prefix, int depth, std::mt19937& random,
               std::vector<std::pair<juce::String, juce::MemoryBlock>>& expected)
    {
        const auto children = std::uniform_int_distribution<int> (0, 4) (random);
        for (int i = 0; i < children; ++i)
        {
            // A numbered name keeps the names of one folder distinct.
            const auto name = juce::String (i) + randomName (random);
            if (depth < 4 && std::uniform_int_distribution<int> (0, 2) (random) == 0)
            {
                // Filling the folder before going on to its next sibling lists the files depth
                // first, the order in which the archive must return them.
                fill (into.addFolder (name), prefix + name + "/", depth + 1, random, expected);
                continue;
            }

            // The size may be 0, so empty files turn up in the trees as well.
            juce::MemoryBlock data ((size_t) std::uniform_int_distribution<int> (0, 2000) (random));
            for (size_t b = 0; b < data.getSize(); ++b)
                data[b] = (char) random();

            expected.emplace_back (prefix + name, data);
            into.addFile (name, data);
        }
    }
};

TEST_F (ArchiveRoundTrip, RandomTreesReadBackIdentically)
{
    // Fixed seeds make a failure repeatable: the trace names the seed that built the tree.
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        std::mt19937 random (seed);

        SoundbankArchiveWriter writer;
        std::vector<std::pair<juce::String, juce::MemoryBlock>> expected;
        fill (writer.root(), {}, 0, random, expected);

        const SoundbankArchive archive (write (writer.toMemoryBlock()));
        // A tree without any child is written with a count of zero, which is status 401. A tree of
        // folders alone does have entries, so it passes on to the checks below with no files.
        if (archive.getStatus() == 401)
        {
            EXPECT_TRUE (expected.empty()) << "only an archive without entries is empty";
            continue;
        }

        ASSERT_EQ (archive.getStatus(), 0);
        ASSERT_EQ (archive.getNumFiles(), (int) expected.size());

        for (int i = 0; i < archive.getNumFiles(); ++i)
        {
            EXPECT_EQ (archive.getFileInfo (i).path, expected[(size_t) i].first);
            auto stream = archive.openEntry (i);
            ASSERT_NE (stream, nullptr);

            juce::MemoryBlock read;
            stream->readIntoMemoryBlock (read);
            EXPECT_EQ (read, expected[(size_t) i].second);
        }
    }
}
} // namespace

/*
 * Builds archives holding one chain of nested folders and checks that the reader takes a chain as
 * deep as ArchiveFormat::maxFolderDepth and refuses deeper ones. A refused archive must list no
 * files, not a shortened tree.
 */
#include "library/archive/SoundbankArchive.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"

#include <gtest/gtest.h>

namespace
{
/** An archive of a chain of folders named "d", one file at the bottom. */
juce::File writeChainArchive (const juce::File& file, int depth)
{
    vendril::tools::SoundbankArchiveWriter writer;
    auto* folder = &writer.root();
    // The root does not count as a level: a depth of 2 gives d/d/x.wav.
    for (int level = 0; level < depth; ++level)
        folder = &folder->addFolder ("d");
    folder->addFile ("x.wav", juce::MemoryBlock (16, true));
    writer.writeTo (file);
    return file;
}

struct DepthCase
{
    const char* name;
    int depth;
    int status;
};

class ArchiveFolderDepth : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P (ArchiveFolderDepth, IsReadUpToTheLimitAndRefusedBeyond)
{
    // Declared before the archive, so the folder is removed only after the archive has been
    // destroyed.
    const vendril::test::TemporaryFolder folder;
    const SoundbankArchive archive (writeChainArchive (folder.getChildFile ("chain.vendril"), GetParam().depth));

    EXPECT_EQ (archive.getStatus(), GetParam().status);
    if (GetParam().status == ArchiveFormat::usable)
    {
        ASSERT_EQ (archive.getNumFiles(), 1);
        EXPECT_EQ (archive.getFileInfo (0).path, juce::String::repeatedString ("d/", GetParam().depth) + "x.wav");
    }
    else
    {
        EXPECT_EQ (archive.getNumFiles(), 0);
    }
}

// The first two cases sit on either side of the limit and follow the constant; 2000 is a fixed
// depth that must be refused as well.
INSTANTIATE_TEST_SUITE_P (Depths, ArchiveFolderDepth,
                          ::testing::Values (DepthCase { "AtTheLimit", ArchiveFormat::maxFolderDepth, ArchiveFormat::usable },
                                             DepthCase { "OneBeyond", ArchiveFormat::maxFolderDepth + 1, ArchiveFormat::invalid },
                                             DepthCase { "TwoThousand", 2000, ArchiveFormat::invalid }),
                          [] (const auto& depthInfo) { return std::string (depthInfo.param.name); });
} // namespace

#include "library/archive/ArchiveFormat.h"
#include "library/soundbank/SoundbankMetadata.h"
#include "tests/library/support/LargeSoundbankShapes.h"
#include "tests/library/support/LibraryFixture.h"

namespace
{
using vendril::test::LargeMetadataShape;

class LargeMetadata : public ::testing::TestWithParam<LargeMetadataShape>
{
};

// The document is parsed by JUCE's general parser here: what is tested is what the import makes
// of a parsed tree of each shape, whatever reader parsed it. The full size is checked, and then
// an eighth of it is read, since JUCE's parser takes seconds for the attributes alone; the
// benchmark times the full size.
TEST_P (LargeMetadata, GivesTheTitleAndEveryPair)
{
    ASSERT_LE (vendril::test::makeLargeMetadata (GetParam()).getNumBytesAsUTF8(), (size_t) LibraryLimits::maxMetadataBytes);

    auto shape = GetParam();
    shape.repeats /= 8;
    const auto text = vendril::test::makeLargeMetadata (shape);

    const auto plist = juce::parseXML (text);
    ASSERT_NE (plist, nullptr);

    const auto dictionary = readPlistDictionary (plist.get());
    const juce::String name (GetParam().name);
    EXPECT_EQ (SoundbankMetadata::fromDictionary (dictionary).title, "Shape " + name);

    if (name == "Keys")
    {
        // Every distinct key is kept, the last one too, each with its empty string.
        const auto lastKey = juce::String (shape.repeats - 1);
        EXPECT_EQ (dictionary.size(), shape.repeats + 1);
        EXPECT_TRUE (dictionary.getAllKeys().contains (lastKey));
        EXPECT_EQ (dictionary[lastKey], "");
    }
    else
    {
        EXPECT_EQ (dictionary.getAllKeys(), juce::StringArray ("title"));
    }
}

INSTANTIATE_TEST_SUITE_P (Shapes, LargeMetadata, ::testing::ValuesIn (vendril::test::getLargeMetadataShapes()),
                          [] (const auto& shapeInfo) { return std::string (shapeInfo.param.name); });

TEST (PlistDictionary, ALaterPairReplacesAnEarlierOneOfAnyCase)
{
    const auto plist = juce::parseXML ("<plist><dict><key>Title</key><string>First</string><key>genre</key><true/>"
                                       "<key>TITLE</key><string>Second</string><key>serial</key><string>12</string>"
                                       "<key>genre</key></dict></plist>");
    ASSERT_NE (plist, nullptr);

    const auto dictionary = readPlistDictionary (plist.get());
    EXPECT_EQ (dictionary.size(), 2);
    EXPECT_EQ (dictionary["title"], "Second");
    EXPECT_EQ (dictionary["serial"], "12");
    EXPECT_FALSE (dictionary.getAllKeys().contains ("genre", true));
}

class WideImport : public vendril::test::LibraryFixture
{
};

// Every folder of a wide top level gets its row, its sample and the sample's two ancestors (the
// benchmark times 60,000 folders).
TEST_F (WideImport, EveryFolderAndSampleOfTwoThousandFolders)
{
    constexpr int numFolders = 2000;
    const auto bytes = vendril::test::makeWideFolderArchive (numFolders);
    ASSERT_TRUE (getArchiveFolder().createDirectory());
    const auto file = getArchiveFolder().getChildFile ("Wide.vendril");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ASSERT_EQ (add (file), "");
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SoundbankFolder WHERE hierarchyLevel=1"), numFolders);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), numFolders);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleAncestor"), 2 * numFolders);
    EXPECT_EQ (db->queryRows ("SELECT f.url, s.url FROM Sample s JOIN SoundbankFolder f ON s.parentId=f.id"
                              " WHERE f.name='Folder 1234'"),
               juce::StringArray ("vendril:Wide/Folder 1234|vendril:Wide/Folder 1234/34syn120_C_1.wav"));
}
// A chain of folders as deep as an archive may nest, a sample on every level: each folder one level
// below its parent, each sample with a row for every enclosing folder.
TEST_F (WideImport, TheDeepestChainOfFoldersGetsItsLevelsAndAncestors)
{
    constexpr int depth = ArchiveFormat::maxFolderDepth;
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Chain", "House", "1001", "true");
    auto* chain = &writer.root();
    for (int level = 1; level <= depth; ++level)
    {
        chain = &chain->addFolder ("L" + juce::String (level));
        chain->addFile ("01syn120_C_1.wav", vendril::tools::makeToneWavFile (16, 440.0));
    }

    ASSERT_TRUE (getArchiveFolder().createDirectory());
    const auto file = getArchiveFolder().getChildFile ("Chain.vendril");
    ASSERT_TRUE (writer.writeTo (file));
    ASSERT_EQ (add (file), "");

    // Levels 1 to depth, each the child of the level above; sample k has k + 1 ancestors.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SoundbankFolder f JOIN SoundbankFolder p ON f.parentId=p.id"
                             " WHERE f.hierarchyLevel=p.hierarchyLevel+1 AND f.name='L'||f.hierarchyLevel"),
               depth);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleAncestor"), depth * (depth + 1) / 2 + depth);
    EXPECT_EQ (db->queryStrings ("SELECT url FROM Sample ORDER BY id DESC LIMIT 1"),
               juce::StringArray ("vendril:Chain/" + [] {
                   juce::String path;
                   for (int level = 1; level <= depth; ++level)
                       path << "L" << level << "/";
                   return path;
               }() + "01syn120_C_1.wav"));
}
} // namespace

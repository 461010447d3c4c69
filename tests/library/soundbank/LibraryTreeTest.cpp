/*
 * Walks the item tree of an imported soundbank and checks its order, its values and the lookup by
 * URL. Tree imports the standard test bank before each test; rootFolder() and child() then step
 * down from the library to folders and samples by name. Two kinds of lookup are compared:
 * findItemByUrl goes through the tree and heeds letter case, while getSampleByUrl asks the
 * database and returns a sample without a parent. The last test reads the root folder straight
 * from its rows.
 */
#include "tests/library/support/LibraryFixture.h"

namespace
{
using vendril::test::LibraryFixture;

// A sample is a leaf and gets its bare name. A folder is marked by what it holds directly:
// "Nested" has only a subfolder and becomes "Nested [folders]", although there are samples further
// down.
juce::StringArray namesOf (VendrilLibraryItem::Array& items)
{
    juce::StringArray names;
    for (auto* item : items)
        names.add (item->getName() + (item->isLeaf() ? "" : (item->containsSamples() ? " [samples]" : " [folders]")));
    return names;
}

class Tree : public LibraryFixture
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the bank
    // being there.
    void SetUp() override { ASSERT_EQ (add (vendril::test::makeStandardTestBank()), ""); }

    SoundbankFolder& rootFolder() { return *library->getSoundbankByTitle ("Test Bank")->getRootFolder(); }

    // The comparison heeds case, which keeps "Drums" and "drums" apart. A reference cannot be
    // null, so a miss records a failure and returns the parent, and the test goes on with that
    // item.
    VendrilLibraryItem& child (VendrilLibraryItem& parent, const juce::String& name)
    {
        for (auto* item : parent.getChildren())
            if (item->getName() == name)
                return *item;

        ADD_FAILURE() << "no child " << name;
        return parent;
    }
};

TEST_F (Tree, AFolderListsItsSubfoldersFirstThenItsOwnSamples)
{
    // Siblings are not sorted by name: "Nested" comes after "One Shots". The root's own sample
    // follows its subfolders.
    EXPECT_EQ (namesOf (rootFolder().getChildren()),
               juce::StringArray ({ "Kit A [samples]", "Loops [samples]", "One Shots [samples]", "Nested [folders]",
                                    "Drums [samples]", "drums [samples]", "kick.wav" }));
    EXPECT_TRUE (rootFolder().containsSamples());

    auto& nested = child (rootFolder(), "Nested");
    EXPECT_EQ (namesOf (nested.getChildren()), juce::StringArray ("Inner [samples]"));
    EXPECT_EQ (namesOf (child (rootFolder(), "One Shots").getChildren()),
               juce::StringArray ("Deeper [samples]", "01bda000_s_Kick.wav"));
}

TEST_F (Tree, ASampleItemCarriesTheValuesOfItsRow)
{
    // The file name carries several of the values checked: "02bse120_a_1.wav" gives the
    // abbreviation bse, 120 bpm and key a. Family and name match the instrument known by "bse".
    // The cast to a reference throws if the item found is a folder.
    auto& sample = dynamic_cast<SoundbankSample&> (child (child (rootFolder(), "Kit A"), "02bse120_a_1.wav"));

    EXPECT_EQ (sample.getUrl(), "vendril:Test Bank/Kit A/02bse120_a_1.wav");
    EXPECT_EQ (sample.getInstrumentAbbr(), "bse");
    EXPECT_EQ (sample.getInstrumentFamily(), "Bass");
    EXPECT_EQ (sample.getInstrumentName(), "Electric Bass");
    EXPECT_EQ (sample.getBpm(), 120);
    EXPECT_EQ (sample.getKey(), "a");
    EXPECT_TRUE (sample.isConstructionKit());
    EXPECT_FALSE (sample.isSingleShot());
    EXPECT_EQ (sample.getSoundbankId(), library->getSoundbankByTitle ("Test Bank")->getId());
    EXPECT_EQ (sample.getItemType(), soundbankSampleItem);
    EXPECT_EQ (sample.getId(), db->queryInt ("SELECT id FROM Sample WHERE name='02bse120_a_1.wav'"));
}

TEST_F (Tree, FindItemByUrlWalksDownToFoldersAndSamples)
{
    for (const auto* url : { "vendril:Test Bank", "vendril:Test Bank/Loops", "vendril:Test Bank/Loops/05syn100_a_1.wav",
                             "vendril:Test Bank/drums/02drm100_1.wav", "vendril:Test Bank/One Shots/Deeper/01hht000_s_Hat.wav",
                             "vendril:Test Bank/kick.wav" })
    {
        const auto item = library->findItemByUrl (url);
        ASSERT_NE (item, nullptr) << url;
        EXPECT_EQ (item->getUrl(), juce::String (url));
    }

    EXPECT_EQ (library->findItemByUrl ("vendril:Test Bank/Loops/missing.wav"), nullptr);
    // Only the "l" of "loops" differs from the stored folder, and that is enough for a miss.
    EXPECT_EQ (library->findItemByUrl ("vendril:Test Bank/loops/05syn100_a_1.wav"), nullptr);
    EXPECT_EQ (library->findItemByUrl ("userbank:Test Bank"), nullptr);
}

// "vendril:B" is also the beginning of "vendril:B 2/x.wav". A title therefore matches only where
// it ends at a slash or at the end of the URL, not as a mere prefix.
TEST_F (Tree, ABankWhoseTitleExtendsAnotherIsNotMistakenForIt)
{
    for (const auto* title : { "B", "B 2" })
    {
        vendril::test::TestSoundbank bank (title, "9002");
        bank.addWav ("x.wav");
        ASSERT_EQ (add (bank, juce::String (title) + ".vendril"), "");
    }

    const auto item = library->findItemByUrl ("vendril:B 2/x.wav");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getUrl(), "vendril:B 2/x.wav");
}

TEST_F (Tree, AUrlOnceReadSurvivesRenameAndReparenting)
{
    auto& loops = child (rootFolder(), "Loops");
    // This first read is part of the test: it fixes the URL, which the new name and the missing
    // parent then no longer change. Without it, the later calls would have no earlier URL to keep.
    ASSERT_EQ (loops.getUrl(), "vendril:Test Bank/Loops");

    loops.setName ("Renamed");
    loops.setParent (nullptr);
    EXPECT_EQ (loops.getUrl(), "vendril:Test Bank/Loops");
    EXPECT_EQ (loops.getName(), "Renamed");
}

TEST_F (Tree, ASampleFromARowKeepsTheRowsUrl)
{
    // The sample has no parent to build a URL from, so it reports the one stored in its row, in
    // the row's spelling and not in that of the request.
    const auto sample = library->getSampleByUrl ("VENDRIL:test bank/loops/05SYN100_A_1.WAV");
    ASSERT_NE (sample, nullptr) << "the database ignores letter case";
    EXPECT_EQ (sample->getParent(), nullptr);
    EXPECT_EQ (sample->getUrl(), "vendril:Test Bank/Loops/05syn100_a_1.wav");
    EXPECT_EQ (library->createInputStream ("vendril:Test Bank/loops/05syn100_a_1.wav"), nullptr) << "the archive does not";
}

TEST_F (Tree, AnExactUrlIsPreferredOverOneThatDiffersInCase)
{
    EXPECT_EQ (library->getSampleByUrl ("vendril:Test Bank/drums/02drm100_1.wav")->getUrl(), "vendril:Test Bank/drums/02drm100_1.wav");
    EXPECT_EQ (library->getSampleByUrl ("vendril:Test Bank/Drums/01drm100_1.wav")->getUrl(), "vendril:Test Bank/Drums/01drm100_1.wav");
}

TEST_F (Tree, CollectSamplesIsDepthFirstWithSubfoldersBeforeOwnSamples)
{
    juce::StringArray paths;
    // Cutting at the first slash removes "vendril:Test Bank" and leaves the path inside the bank.
    for (auto* sample : library->getSoundbankByTitle ("Test Bank")->collectSamples())
        paths.add (sample->getUrl().fromFirstOccurrenceOf ("/", false, false));

    // A folder is finished before its next sibling begins, and its subfolders come before its own
    // files: "One Shots/Deeper/01hht000_s_Hat.wav" precedes "One Shots/01bda000_s_Kick.wav", and
    // the root's "kick.wav" is last.
    EXPECT_EQ (paths, juce::StringArray ({ "Kit A/01mix120_a_1.wav", "Kit A/02bse120_a_1.wav", "Kit A/03drm120_C_1.wav",
                                           "Kit A/04Bas120_Am_1.wav", "Loops/01Gtr095-D#_2.wav", "Loops/02bsd029_c_1.wav",
                                           "Loops/03bsd030_c_1.wav", "Loops/04bsd125_c_1.wav", "Loops/05syn100_a_1.wav",
                                           "Loops/06mix100_a_1.wav", "Loops/07prc110_G_1.wav", "Loops/08syn100_C_1.WAV",
                                           "One Shots/Deeper/01hht000_s_Hat.wav", "One Shots/01bda000_s_Kick.wav",
                                           "Nested/Inner/01syn100_C_1.wav", "Drums/01drm100_1.wav", "drums/02drm100_1.wav",
                                           "kick.wav" }));
}

TEST_F (Tree, ARootFolderWhoseRowsAreGoneIsNotFound)
{
    auto soundbank = library->getSoundbankByTitle ("Test Bank");
    // Loading works before the rows are deleted, so the null result afterwards comes from the
    // missing rows. It also shows that loadRootFolder reads the database on each call and does not
    // reuse a folder loaded earlier.
    ASSERT_NE (SoundbankFolder::loadRootFolder (*soundbank), nullptr);

    ASSERT_TRUE (db->run ("DELETE FROM SoundbankFolder"));
    EXPECT_EQ (SoundbankFolder::loadRootFolder (*soundbank), nullptr);
}
} // namespace

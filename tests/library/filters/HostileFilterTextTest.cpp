/*
 * Checks that text with a special meaning in SQL or in LIKE patterns is treated as plain text
 * wherever the library stores it or searches for it. The set-up writes each text into a file name,
 * a folder name, a tag and a genre, linked by the text's index. The tests then search for the
 * texts and open the filter items named after them. After each test the tear-down compares the
 * tables and samples with what the set-up left.
 */
#include "tests/library/support/FilterTestSupport.h"

namespace
{
using vendril::test::namesOf;
using vendril::test::samplesBelow;

/** Texts that break SQL built by pasting, or that LIKE would read as patterns. */
juce::StringArray hostileTexts()
{
    // In LIKE a percent sign matches any run of characters and an underscore any single one, so
    // either would match every file name if taken as a pattern.
    juce::StringArray texts { "'", "%", "_", "\\", "';DROP TABLE Sample;--" };
    // The literal is split because a hex escape takes in every hex digit that follows: with the e
    // attached, the last escape would be read as 9fe, which does not fit in a char.
    texts.add (juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                     "e")));
    return texts;
}

/** One bank whose file names, folder names, tags and genres hold the hostile texts, beside
    control samples that hold none of them; a second bank titled with a hostile text. */
class HostileTexts : public vendril::test::LibraryFixture
{
protected:
    void SetUp() override
    {
        vendril::test::TestSoundbank bank ("Plain Bank", "9004");
        for (int i = 0; i < hostileTexts().size(); ++i)
        {
            // Two samples per text: one holds it in its file name, the other only in its folder's
            // name. The second carries the index in its own name, which is how the tests trace it
            // back to its text.
            sampleNames.add ("01xyz" + hostileTexts()[i] + ".wav");
            bank.addWav ("Plain/" + sampleNames[i]);
            bank.addWav ("Box " + hostileTexts()[i] + "/01xyzboxed" + juce::String (i) + ".wav");
        }

        for (const auto* control : { "01xyzplain.wav", "01xyz100.wav", "01xyzAsB.wav", "01xyzback.wav" })
            bank.addWav (juce::String ("Plain/") + control);

        ASSERT_EQ (add (bank, "plain.vendril"), "");

        vendril::test::TestSoundbank titled ("O'Brien 100%_\\ ';DROP TABLE Sample;--", "9005");
        titled.addWav ("t/01xyztitled.wav");
        ASSERT_EQ (add (titled, "titled.vendril"), "");

        for (int i = 0; i < hostileTexts().size(); ++i)
        {
            // Only the boxed samples are tagged, each with the text that its folder is named
            // after.
            ASSERT_TRUE (db->run ("INSERT INTO SampleTag VALUES (null, (SELECT id FROM Sample WHERE name="
                                  + sqlQuote ("01xyzboxed" + juce::String (i) + ".wav") + "), " + sqlQuote ("tag " + hostileTexts()[i]) + ")"));
            // A genre belongs to a whole bank, so each of these leads to all samples of the first
            // one.
            ASSERT_TRUE (db->run ("INSERT INTO SoundbankGenre VALUES (null, " + sqlQuote ("genre " + hostileTexts()[i]) + ", '9004')"));
        }

        tableCount = db->queryInt ("SELECT count(*) FROM sqlite_master WHERE type='table'");
    }

    void TearDown() override
    {
        EXPECT_EQ (db->integrityCheck(), "ok");
        EXPECT_EQ (db->queryInt ("SELECT count(*) FROM sqlite_master WHERE type='table'"), tableCount);
        // With six texts this is 17: six samples named after them, six boxed ones, four controls
        // and the one in the titled bank.
        EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), 2 * hostileTexts().size() + 5);
    }

    void show (const juce::StringArray& names, const juce::String& searchText = {})
    {
        auto& options = library->getFilterOptions();
        options.clearAllFilters();
        options.getParameter ("Search")->getValue()->setFromString (searchText);
        // The new search text takes effect through the message queue, so messages are pumped until
        // the Search filter is active for a text, or inactive for an empty one. Rebuilding earlier
        // could list the tree for the previous text.
        ASSERT_TRUE (vendril::test::pumpMessagesUntil ([&] { return options.isFilterActive ("Search") == searchText.isNotEmpty(); }));
        for (const auto& name : names)
            options.setFilter (name, 0);

        library->rebuildTopItems();
    }

    VendrilLibraryItem::Array& top() { return library->getRootItem()->getChildren(); }

    /** The file names of the samples below the items, sorted. */
    juce::StringArray fileNamesBelow (VendrilLibraryItem::Array& items)
    {
        juce::StringArray names;
        // None of the texts contains a slash, so what follows the last one is the complete file
        // name. A new text with a slash would break this.
        for (const auto& url : samplesBelow (items))
            names.add (url.fromLastOccurrenceOf ("/", false, false));

        names.sort (false);
        return names;
    }

    juce::StringArray sampleNames;
    // Taken at the end of the set-up, so that a table dropped or added by a test shows up in the
    // tear-down.
    juce::int64 tableCount = 0;
};

TEST_F (HostileTexts, ASearchFindsExactlyTheSamplesHoldingTheTextLiterally)
{
    for (const auto& text : hostileTexts())
    {
        show ({}, text);

        // The file names holding it, and the samples in the folders (and with the tags) named
        // after a text that holds it.
        juce::StringArray expected;
        // Texts can contain one another: a single quote also occurs in the DROP TABLE text, so
        // searching for it must find samples 0 and 4 of both kinds, four in all. The titled bank's
        // sample is never expected although its title holds most of the texts, since a search does
        // not cover bank titles; nor does it cover genres, which would bring in the whole first
        // bank.
        for (int j = 0; j < hostileTexts().size(); ++j)
        {
            if (sampleNames[j].contains (text))
                expected.add (sampleNames[j]);
            if (hostileTexts()[j].contains (text))
                expected.add ("01xyzboxed" + juce::String (j) + ".wav");
        }
        expected.sort (false);

        EXPECT_EQ (fileNamesBelow (top()).joinIntoString ("|"), expected.joinIntoString ("|")) << text;
    }
}

TEST_F (HostileTexts, TagGenreFolderAndTitleValuesOpenToTheirOwnSamples)
{
    show ({ "Tags" });
    for (int i = 0; i < hostileTexts().size(); ++i)
    {
        auto item = top()[i];
        ASSERT_NE (item, nullptr);
        // The column need not follow the order of the texts, so the index is recovered from the
        // item's name and then gives the one sample with that tag.
        const auto index = hostileTexts().indexOf (item->getName().fromFirstOccurrenceOf ("tag ", false, false));
        ASSERT_GE (index, 0) << item->getName();
        EXPECT_EQ (fileNamesBelow (item->getChildren()), juce::StringArray ("01xyzboxed" + juce::String (index) + ".wav"));
    }

    show ({ "Genre" });
    // One item more than the inserted genres is expected; the loop passes over it by its name.
    EXPECT_EQ (top().size(), hostileTexts().size() + 1) << namesOf (top()).joinIntoString (", ");
    for (auto* genre : top())
    {
        if (genre->getName().startsWith ("genre "))
        {
            // The 16 samples of Plain Bank: twelve made from the texts and four controls.
            EXPECT_EQ (fileNamesBelow (genre->getChildren()).size(), 2 * hostileTexts().size() + 4) << genre->getName();
        }
    }

    show ({ "Soundbank" });
    EXPECT_EQ (namesOf (top()), juce::StringArray ("O'Brien 100%_\\ ';DROP TABLE Sample;--", "Plain Bank"));
    EXPECT_EQ (fileNamesBelow (top()[0]->getChildren()), juce::StringArray ("01xyztitled.wav"));

    show ({ "BPM" });
    auto& folders = top()[0]->getChildren();
    for (const auto& text : hostileTexts())
    {
        // Searches by name, as the folder order is not what is tested. The check against the end
        // has to come before the iterator is dereferenced.
        auto* box = std::find_if (folders.begin(), folders.end(), [&] (auto* f) { return f->getName() == "Box " + text; });
        ASSERT_NE (box, folders.end()) << text;
        EXPECT_EQ (fileNamesBelow ((*box)->getChildren()).size(), 1) << text;
    }
}
} // namespace

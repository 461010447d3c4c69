/*
 * Checks that the full-text index of sample names stays equal to the names in the Sample table,
 * and that a search finds what LIKE would find. The index tests change the library by import,
 * removal and plain SQL, then run the integrity check of FTS5 and query the index by text. The
 * search tests set the names the index offers beside those the search keeps, and a table of texts
 * pins the queries that matchQuery builds.
 */
#include "library/schema/tables/DbTableSampleNameIndex.h"
#include "tests/library/support/FilterTestSupport.h"

namespace
{
using vendril::test::samplesBelow;

/** The names of the samples that the name index offers for the text, sorted. */
juce::StringArray indexedNames (const vendril::test::DatabaseProbe& db, const juce::String& text)
{
    // The rowid in the index is the id of the sample, which is how a match leads back to its name.
    return db.queryStrings ("SELECT s.name FROM SampleNameIndex x INNER JOIN Sample s ON s.id=x.rowid"
                            " WHERE SampleNameIndex MATCH "
                            + sqlQuote (DbTableSampleNameIndex::matchQuery (text)) + " ORDER BY s.name");
}

/** FTS5 compares every entry of the index with the names in "Sample"; false when they differ. */
bool indexMatchesSamples (const vendril::test::DatabaseProbe& db)
{
    // FTS5 takes commands as inserts into the column named after the table, and a failed check
    // makes the statement fail. The rank of 1 asks for the comparison with the content table.
    return db.run ("INSERT INTO SampleNameIndex(SampleNameIndex, rank) VALUES ('integrity-check', 1)");
}

class SampleNameIndex : public vendril::test::LibraryFixture
{
protected:
    static vendril::test::TestSoundbank bank (const juce::String& title, const juce::StringArray& names)
    {
        vendril::test::TestSoundbank soundbank (title, "9006");
        for (const auto& name : names)
            soundbank.addWav ("Loops/" + name);

        return soundbank;
    }

    juce::int64 idOf (const juce::String& title) const
    {
        return db->queryInt ("SELECT id FROM Soundbank WHERE title=" + sqlQuote (title));
    }
};

TEST_F (SampleNameIndex, ImportAndRemovalKeepItInStep)
{
    ASSERT_EQ (add (bank ("Alpha", { "01alphaone.wav", "01shared.wav" }), "alpha.vendril"), "");
    ASSERT_EQ (add (bank ("Beta", { "01betaone.wav", "02shared.wav" }), "beta.vendril"), "");

    EXPECT_TRUE (indexMatchesSamples (*db));
    EXPECT_EQ (indexedNames (*db, "alphaone"), juce::StringArray ("01alphaone.wav"));
    EXPECT_EQ (indexedNames (*db, "SHARED"), juce::StringArray ("01shared.wav", "02shared.wav"));

    ASSERT_EQ (library->removeSoundbank ({ idOf ("Alpha") }), "");

    EXPECT_TRUE (indexMatchesSamples (*db));
    EXPECT_EQ (indexedNames (*db, "alphaone"), juce::StringArray());
    EXPECT_EQ (indexedNames (*db, "shared"), juce::StringArray ("02shared.wav"));

    // Imported again, the samples come back under new ids.
    ASSERT_EQ (add (bank ("Alpha", { "01alphaone.wav", "01shared.wav" }), "alpha.vendril"), "");
    EXPECT_TRUE (indexMatchesSamples (*db));
    EXPECT_EQ (indexedNames (*db, "alphaone"), juce::StringArray ("01alphaone.wav"));

    // Written by plain SQL, past the methods of the library, so the index can follow only through
    // what the database itself does on an update.
    ASSERT_TRUE (db->run ("UPDATE Sample SET name='01renamed.wav' WHERE name='01alphaone.wav'"));
    EXPECT_TRUE (indexMatchesSamples (*db));
    EXPECT_EQ (indexedNames (*db, "alphaone"), juce::StringArray());
    EXPECT_EQ (indexedNames (*db, "renamed"), juce::StringArray ("01renamed.wav"));
}

TEST_F (SampleNameIndex, ALibraryWithoutItGetsItBuiltFromItsSamples)
{
    ASSERT_EQ (add (bank ("Alpha", { "01alphaone.wav", "01shared.wav" }), "alpha.vendril"), "");

    // The library as the versions before the index left it.
    for (const auto* sql : { "DROP TABLE SampleNameIndex", "DROP TRIGGER SampleNameIndex_insert",
                             "DROP TRIGGER SampleNameIndex_delete", "DROP TRIGGER SampleNameIndex_rename",
                             "DELETE FROM SchemaVersion WHERE tableName='SampleNameIndex'" })
        ASSERT_TRUE (db->run (sql)) << sql;

    // The probe was made from the first library's database, so it goes before that library is
    // replaced. Opening the folder again has to notice the missing SchemaVersion row and build the
    // index from the samples already there.
    db.reset();
    library = std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data"));
    db = std::make_unique<vendril::test::DatabaseProbe> (library->getDatabase());
    ASSERT_EQ (library->getSchemaUpdateError(), "");

    EXPECT_EQ (db->queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='SampleNameIndex'"), 0);
    EXPECT_TRUE (indexMatchesSamples (*db));
    EXPECT_EQ (indexedNames (*db, "shared"), juce::StringArray ("01shared.wav"));

    // An import after the rebuild shows that the index follows new samples again, not just that
    // the old ones were filled in.
    ASSERT_EQ (add (bank ("Beta", { "02shared.wav" }), "beta.vendril"), "");
    EXPECT_EQ (indexedNames (*db, "shared"), juce::StringArray ("01shared.wav", "02shared.wav"));
}

struct MatchQueryCase
{
    const char* text;
    const char* query;
};

class MatchQuery : public ::testing::TestWithParam<MatchQueryCase>
{
};

// The text is cut into its overlapping runs of three characters, which are quoted and joined by
// AND, so a text of n characters gives n - 2 runs and four characters give two.
TEST_P (MatchQuery, QuotesEveryTrigram)
{
    EXPECT_EQ (DbTableSampleNameIndex::matchQuery (juce::CharPointer_UTF8 (GetParam().text)),
               juce::String (juce::CharPointer_UTF8 (GetParam().query)));
}

// Texts under three characters give an empty query. A quote inside a run is doubled, as an FTS5
// string needs. Runs count characters, not bytes: the last text has four characters in six bytes
// and gives two runs.
INSTANTIATE_TEST_SUITE_P (Texts, MatchQuery,
                          ::testing::Values (MatchQueryCase { "", "" }, MatchQueryCase { "ab", "" },
                                             MatchQueryCase { "abc", "\"abc\"" },
                                             MatchQueryCase { "a_c%", "\"a_c\" AND \"_c%\"" },
                                             MatchQueryCase { "a\"bc", "\"a\"\"b\" AND \"\"\"bc\"" },
                                             MatchQueryCase { "Gr\xc3\xbc\xc3\x9f", "\"Gr\xc3\xbc\" AND \"r\xc3\xbc\xc3\x9f\"" }));

/** Names that the index folds together although LIKE, which folds ASCII letters only, keeps
    them apart: the index offers them all, the search keeps what LIKE keeps. */
class SearchThroughTheIndex : public vendril::test::FilterFixture
{
protected:
    void SetUp() override
    {
        // This override replaces the SetUp of the base, so that one has to be called here, before
        // the soundbank is added.
        FilterFixture::SetUp();

        vendril::test::TestSoundbank soundbank ("Folding", "9007");
        // One literal is split after \xaa because a hex escape takes in the hex digits that follow
        // it, and the e of "elvin" is one.
        for (const auto* name : { "01\xc3\x84rger.wav", "01\xc3\xa4rger.wav", "01ARGER.wav", "01\xe2\x84\xaa"
                                                                                             "elvin.wav",
                                  "01kelvin.wav" })
            soundbank.addWav ("Folding/" + juce::String (juce::CharPointer_UTF8 (name)));

        ASSERT_EQ (add (soundbank, "folding.vendril"), "");
    }

    juce::StringArray foundNames (const juce::String& text)
    {
        searchFor (text);

        juce::StringArray names;
        for (const auto& url : samplesBelow (top()))
            names.add (url.fromLastOccurrenceOf ("/", false, false));

        // The sort is case-sensitive, which puts the plain A before both umlauts, the order the
        // test expects.
        names.sort (false);
        return names;
    }
};

TEST_F (SearchThroughTheIndex, FindsWhatLikeFindsAndNothingElse)
{
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    EXPECT_EQ (indexedNames (*db, utf8 ("\xc3\xa4rger")).size(), 2) << "the index folds \xc3\x84 and \xc3\xa4";
    EXPECT_EQ (foundNames (utf8 ("\xc3\xa4rger")), juce::StringArray (utf8 ("01\xc3\xa4rger.wav")));
    // LIKE takes A and a as the same letter, but neither as the umlaut, so only the plain spelling
    // is found.
    EXPECT_EQ (foundNames ("arger"), juce::StringArray ("01ARGER.wav"));
    juce::StringArray allThree ("01ARGER.wav", utf8 ("01\xc3\x84rger.wav"));
    allThree.add (utf8 ("01\xc3\xa4rger.wav"));
    // This text leaves out the letter in which the names differ, so the three spellings match
    // alike.
    EXPECT_EQ (foundNames ("RGER"), allThree);
    // LIKE folds K to k but not the non-ASCII letter in the other name, which therefore stays out.
    EXPECT_EQ (foundNames ("KELVIN"), juce::StringArray ("01kelvin.wav"));
}
} // namespace

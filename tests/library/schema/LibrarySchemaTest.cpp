/*
 * Runs updateDatabaseSchema against real SQLite databases and reads the outcome back with plain
 * SQL: from an empty file, from older revisions, and after a failed or blocked attempt. The Schema
 * fixture gives each test its own database and LibrarySchema, and update() performs the upgrade.
 * The tests of older revisions mostly build the current schema first, then turn it back by editing
 * indexes or the revision stored in SchemaVersion, and call update() a second time.
 * DatabaseSchemaUpdate reports what is outstanding, so the check can be compared with what the
 * update does.
 */
#include "library/schema/DatabaseSchemaUpdate.h"
#include "library/schema/tables/DbTableInstrument.h"
#include "library/schema/tables/SoundbankCatalogue.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "tests/library/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vendril::test::TestDatabase;

class Schema : public ::testing::Test
{
protected:
    // An empty string means success. A failing ASSERT leaves only this helper, so the calling test
    // still runs on after it.
    void update() { ASSERT_EQ (updateDatabaseSchema (schema, db.get()), ""); }

    void addSampleWithAbbreviation (const juce::String& abbreviation)
    {
        ASSERT_TRUE (db.run ("INSERT INTO Sample (name, instrAbbr) VALUES ('x', '" + abbreviation + "')"));
    }

    // The error check has to come before the closing brace, where the transaction ends and its
    // rows become visible to the queries that follow.
    void runAddMissingInstruments()
    {
        SQLiteTransaction transaction (db.get(), SQLiteTransaction::Lock::immediate);
        addMissingInstruments (transaction);
        EXPECT_FALSE (transaction.hasErrors()) << transaction.getErrorText();
    }

    // Each row is its columns joined by "|": "zzz|zzz|2|1000" is abbreviation zzz, name zzz,
    // second in its family, family sort number 1000.
    juce::StringArray otherRows() const
    {
        return db.queryRows ("SELECT abbr, name, nameSortNo, familySortNo FROM Instrument"
                             " WHERE family='Other' ORDER BY nameSortNo");
    }

    // Joins a hash of the content to the modification time, so that a rewrite leaving the same
    // content still changes the digest.
    juce::String fileDigest() const
    {
        return juce::String (db.getFile().loadFileAsString().hashCode64()) + "/"
               + juce::String (db.getFile().getLastModificationTime().toMilliseconds());
    }

    TestDatabase db;
    LibrarySchema schema;
};

TEST_F (Schema, AFreshFileGetsEveryTableAtItsRevision)
{
    DatabaseSchemaUpdate check (schema, db.get());
    // Twelve is the 14 rows expected below without "Global" and "SchemaVersion", which are version
    // entries beside the schema's own tables.
    EXPECT_EQ (check.getNumTablesToUpdate(), 12);

    update();

    // Ordering by rowid gives the order in which the entries were written, so this list also pins
    // the order of table creation. A new table is entered at its latest revision straight away,
    // such as 15 for Instrument.
    EXPECT_EQ (db.queryRows ("SELECT tableName, revision FROM SchemaVersion ORDER BY rowid"),
               juce::StringArray ({ "Global|0", "SchemaVersion|0", "Soundbank|2", "SoundbankFolder|0",
                                    "SampleAncestor|0", "Sample|4", "SampleNameIndex|0", "SampleDrawIndex|0", "SampleTag|0", "Instrument|15",
                                    "SoundbankGenre|3", "UserbankFolder|0", "Userbank|0", "UserbankSample|0" }));
    EXPECT_EQ (db.integrityCheck(), "ok");
}

// The counts pin the built-in taxonomy: 453 rows share 308 distinct names because several
// abbreviations may stand for one instrument. A change to the taxonomy also changes the totals in
// the tests below that build on 453.
TEST_F (Schema, TheTaxonomyFillsFourHundredFiftyThreeInstrumentRows)
{
    update();

    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM Instrument"), 453);
    EXPECT_EQ (db.queryRows ("SELECT abbr, family, familySortNo, nameSortNo FROM Instrument WHERE name='Mixes'"),
               juce::StringArray ("mix|Basics|1|1"));
    EXPECT_EQ (db.queryStrings ("SELECT DISTINCT familySortNo FROM Instrument WHERE family='Vocals'"),
               juce::StringArray ("10"));
    EXPECT_EQ (db.queryStrings ("SELECT family FROM Instrument GROUP BY family ORDER BY min(familySortNo)"),
               juce::StringArray ({ "Basics", "Bass", "Brass & Winds", "Drums", "FX", "Keys", "Percussion",
                                    "Percussion Tonal", "String Instruments", "Vocals" }));
    EXPECT_EQ (db.queryInt ("SELECT count(DISTINCT name) FROM Instrument"), 308);

    // An abbreviation is no unique key: "mid" belongs to two families, and "fxl" below has two
    // rows that agree in each column compared. A unique index on abbr would reject this content.
    EXPECT_EQ (db.queryRows ("SELECT name, family FROM Instrument WHERE abbr='mid' ORDER BY id"),
               juce::StringArray ("Ethnic Brass|Brass & Winds", "Ethnic Strings|String Instruments"));
    EXPECT_EQ (db.queryRows ("SELECT abbr, name, nameSortNo, family, familySortNo FROM Instrument WHERE abbr='fxl'"),
               juce::StringArray ("fxl|Electronic FX|6|FX|5", "fxl|Electronic FX|6|FX|5"));
    // Spellings that differ only in letter case, "ovh" and "Ovh", are separate rows.
    EXPECT_EQ (db.queryStrings ("SELECT abbr FROM Instrument WHERE name='Overhead' ORDER BY id"),
               juce::StringArray ("ovh", "Ovh", "0vh"));
    EXPECT_EQ (db.queryStrings ("SELECT abbr FROM Instrument WHERE name='Hihat Closed' ORDER BY id"),
               juce::StringArray ("chh", "hhc", "fh"));
}

TEST_F (Schema, TheGenreTableHoldsEveryGenreOfTheCatalogue)
{
    update();

    int pieces = 0;
    // One catalogue value may hold several genres joined by "-", and each piece becomes a row. The
    // row count is therefore compared with the number of pieces, not with the number of catalogue
    // entries.
    for (const auto& genreText : buildSoundbankCatalogue().getAllValues())
        pieces += juce::StringArray::fromTokens (genreText, "-", {}).size();

    EXPECT_GE (buildSoundbankCatalogue().size(), 45);
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM SoundbankGenre"), pieces);
    EXPECT_EQ (db.queryInt ("SELECT count(DISTINCT name) FROM SoundbankGenre"), 45);
}

TEST_F (Schema, SetSoundbankGenresReplacesThePrefixRowsWithOneRowPerGenre)
{
    update();

    {
        // The inner scope ends the transaction before the queries below read its result.
        SQLiteTransaction transaction (db.get(), SQLiteTransaction::Lock::immediate);
        setSoundbankGenres (transaction, "7777", "Old");
        // The second call for a prefix drops the row "Old" of the first. The quotes are removed,
        // the text is split at "-" and the pieces are trimmed, giving "House" and "Deep House". An
        // empty genre text, as for 8888, gives no row.
        setSoundbankGenres (transaction, "7777", "\"House - Deep House\"");
        setSoundbankGenres (transaction, "8888", "");
    }

    EXPECT_EQ (db.queryStrings ("SELECT name FROM SoundbankGenre WHERE serialPrefix='7777' ORDER BY id"),
               juce::StringArray ("House", "Deep House"));
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM SoundbankGenre WHERE serialPrefix='8888'"), 0);
}

TEST_F (Schema, SampleHasItsCompoundIndexesButANewTableLacksThePatchIndex)
{
    update();

    // In LIKE a bare underscore matches any one character, so it is escaped here. The pattern then
    // needs a further underscore after "idx_Sample_", which selects the indexes over two or more
    // columns.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='Sample'"
                            " AND name LIKE 'idx\\_Sample\\_%\\_%' ESCAPE '\\'"
                            " AND name NOT IN ('idx_Sample_sampleType', 'idx_Sample_folderType')"),
               19);
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='idx_Sample_bpmGroup_instrAbbr_parentId_name'"), 1);
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='idx_Sample_bpmGroup_instrAbbr'"), 0);
    // A new table goes without this index, whereas a table upgraded from revision 0 receives it
    // from a patch, as the first SampleUpgrade case shows.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='idx_Sample_instrAbbr_sampleType_soundbankId'"), 0);
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='idx_Sample_url'"), 1);
}

TEST_F (Schema, AnUpToDateFileIsNotWrittenTo)
{
    update();
    const auto before = fileDigest();
    // Without the pause, a write by the second update could fall into the same millisecond and
    // leave the modification time equal.
    juce::Thread::sleep (20);

    DatabaseSchemaUpdate check (schema, db.get());
    EXPECT_FALSE (check.isNeeded());
    update();

    EXPECT_EQ (fileDigest(), before);
}

TEST_F (Schema, ASoundbankTableAtRevisionZeroGainsRandomReplacementFlags)
{
    // The table exists before any SchemaVersion entry does, so it counts as revision 0 and is
    // patched up to 2 instead of being created anew.
    ASSERT_TRUE (db.run ("CREATE TABLE Soundbank(id INTEGER PRIMARY KEY,fullPathName TEXT,serialPrefix TEXT,"
                         "title TEXT COLLATE NOCASE,genre TEXT)"));
    ASSERT_TRUE (db.run ("INSERT INTO Soundbank VALUES (NULL,'a','1001','A','House'),(NULL,'b','9999','B','Pop')"));

    update();

    // The existing rows are kept and get their flag from the serial prefix: 1 for 1001, 0 for
    // 9999.
    EXPECT_EQ (db.queryRows ("SELECT serialPrefix, rndEnabled FROM Soundbank ORDER BY id"),
               juce::StringArray ("1001|1", "9999|0"));
    EXPECT_EQ (db.queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='Soundbank'"), 2);
    // SQLite creates sqlite_stat1 when ANALYZE runs, so its presence shows that the patched
    // database was analysed.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1'"), 1);
}

/** A "Sample" table stored at an earlier revision, with the indexes it had then. */
struct SampleRevisionCase
{
    // Written into SchemaVersion before the second update, which then runs only the patches above
    // this number.
    int storedRevision;
    juce::StringArray storedIndexes;
    // Has to be in alphabetical order, because the test compares it with a query sorted by name.
    juce::StringArray expectedIndexes;
};

class SampleUpgrade : public Schema, public ::testing::WithParamInterface<SampleRevisionCase>
{
};

TEST_P (SampleUpgrade, GainsTheIndexesOfTheLaterPatches)
{
    const auto& upgrade = GetParam();
    update();
    // The first update made the table in its newest form. This index is dropped so that its
    // presence at the end proves a patch made it, unless the case lists it as already stored.
    ASSERT_TRUE (db.run ("DROP INDEX idx_Sample_bpmGroup_instrAbbr_parentId_name"));
    // The index name spells out its columns: "idx_Sample_bpmGroup_instrAbbr" becomes "ON Sample
    // (bpmGroup,instrAbbr)". This works only while no column name contains an underscore.
    for (const auto& index : upgrade.storedIndexes)
        ASSERT_TRUE (db.run ("CREATE INDEX " + index + " ON Sample (" + index.fromFirstOccurrenceOf ("idx_Sample_", false, false).replace ("_", ",") + ")"));

    ASSERT_TRUE (db.run ("UPDATE SchemaVersion SET revision=" + juce::String (upgrade.storedRevision) + " WHERE tableName='Sample'"));

    update();

    EXPECT_EQ (db.queryStrings ("SELECT name FROM sqlite_master WHERE name IN ('idx_Sample_instrAbbr_sampleType_soundbankId',"
                                " 'idx_Sample_bpmGroup_instrAbbr', 'idx_Sample_bpmGroup_instrAbbr_parentId_name') ORDER BY name"),
               upgrade.expectedIndexes);
    EXPECT_EQ (db.queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='Sample'"), 4);
    EXPECT_EQ (db.integrityCheck(), "ok");
}

// Starting at 0 yields the soundbankId index and starting at 1 does not, so patch 1 is the one
// that adds it. Starting at 3 leaves only patch 4, which drops the two-column index and keeps the
// four-column one.
INSTANTIATE_TEST_SUITE_P (
    Revisions, SampleUpgrade,
    ::testing::Values (SampleRevisionCase { 0, {}, { "idx_Sample_bpmGroup_instrAbbr_parentId_name", "idx_Sample_instrAbbr_sampleType_soundbankId" } },
                       // The file as earlier versions made it: new at revision 1, without either.
                       SampleRevisionCase { 1, {}, { "idx_Sample_bpmGroup_instrAbbr_parentId_name" } },
                       // Made new at revision 2, with the band's instrument index, which goes.
                       SampleRevisionCase { 2, { "idx_Sample_bpmGroup_instrAbbr" }, { "idx_Sample_bpmGroup_instrAbbr_parentId_name" } },
                       // At revision 3: the index made, the band's instrument index not dropped yet.
                       SampleRevisionCase { 3, { "idx_Sample_bpmGroup_instrAbbr", "idx_Sample_bpmGroup_instrAbbr_parentId_name" }, { "idx_Sample_bpmGroup_instrAbbr_parentId_name" } }));

TEST_F (Schema, AFailingTableRollsBackTheWholeUpdateAndTheNextRunRetries)
{
    // A view cannot be indexed, so creating "SampleTag" fails after five tables were made.
    ASSERT_TRUE (db.run ("CREATE VIEW SampleTag AS SELECT 1 AS id"));

    const auto error = updateDatabaseSchema (schema, db.get());
    EXPECT_TRUE (error.contains ("views may not be indexed")) << error;
    // Even SchemaVersion is gone, since the whole update shares one transaction. With nothing half
    // made, the retry after dropping the view starts from an empty file.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE type='table'"), 0);

    ASSERT_TRUE (db.run ("DROP VIEW SampleTag"));
    update();
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM SchemaVersion"), 14);
}

TEST_F (Schema, MissingAbbreviationsFormTheOtherFamilyRenumberedAlphabetically)
{
    update();

    addSampleWithAbbreviation ("zzz");
    addSampleWithAbbreviation ("Aaa");
    // "mix" is already in the taxonomy, so it gets no row in the "Other" family.
    addSampleWithAbbreviation ("mix");
    runAddMissingInstruments();
    EXPECT_EQ (otherRows(), juce::StringArray ("Aaa|Aaa|1|1000", "zzz|zzz|2|1000"));

    addSampleWithAbbreviation ("bbb");
    runAddMissingInstruments();
    // "bbb" takes number 2 and pushes "zzz" from 2 to 3, so existing rows are renumbered as well.
    EXPECT_EQ (otherRows(), juce::StringArray ("Aaa|Aaa|1|1000", "bbb|bbb|2|1000", "zzz|zzz|3|1000"));

    // With no new abbreviation the rows must keep their ids; deleting and inserting them again
    // could change these. The total below is 453 plus the three added rows.
    const auto ids = db.queryStrings ("SELECT id FROM Instrument WHERE family='Other' ORDER BY id");
    runAddMissingInstruments();
    EXPECT_EQ (db.queryStrings ("SELECT id FROM Instrument WHERE family='Other' ORDER BY id"), ids) << "untouched";
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM Instrument"), 456);
}

TEST_F (Schema, ALockedFileIsNoMissingTableAndIsReportedOnce)
{
    update();
    ASSERT_TRUE (db.run ("DROP TABLE SampleTag"));

    // Another connection holds the file: in the default journal mode nobody may read it.
    auto hold = std::make_unique<SQLiteStatement> (db.get(), "BEGIN EXCLUSIVE;");
    ASSERT_EQ (hold->execute(), 0);

    const SQLiteDatabase impatient (db.get().getPath(), 20);
    DatabaseSchemaUpdate check (schema, impatient);
    // SampleTag really is missing, yet the count is 0: a table that cannot be read is not taken
    // for one to be created. The lock error shows up in the check's error text, once for the whole
    // check and not once per table.
    EXPECT_EQ (check.getNumTablesToUpdate(), 0);
    const auto lines = juce::StringArray::fromLines (check.getCheckError());
    EXPECT_EQ (std::count (lines.begin(), lines.end(), juce::String ("database is locked")), 1) << check.getCheckError();
    EXPECT_EQ (updateDatabaseSchema (schema, impatient), check.getCheckError());

    {
        SQLiteTransaction transaction (impatient);
        EXPECT_EQ (schema.findTable ("Sample")->getPresence (transaction), SQLiteTable::Presence::unknown);
    }

    // Destroying the statement gives up the exclusive lock. From here the same connection can tell
    // a present table from a missing one, where it could only answer "unknown" before.
    hold.reset();
    SQLiteTransaction transaction (impatient);
    EXPECT_EQ (schema.findTable ("Sample")->getPresence (transaction), SQLiteTable::Presence::present);
    EXPECT_EQ (schema.findTable ("SampleTag")->getPresence (transaction), SQLiteTable::Presence::missing);
    EXPECT_FALSE (transaction.hasErrors()) << transaction.getErrorText();
}

TEST_F (Schema, TwoFirstStartsAtOnceCreateTheTablesOnce)
{
    // Each thread writes its own element, and both are read only after the joins, so no lock is
    // needed.
    juce::String errors[2];
    std::thread first ([&] { errors[0] = updateDatabaseSchema (LibrarySchema(), db.get()); });
    std::thread second ([&] { errors[1] = updateDatabaseSchema (LibrarySchema(), db.get()); });
    first.join();
    second.join();

    EXPECT_EQ (errors[0], "");
    EXPECT_EQ (errors[1], "");
    // If both threads had filled the table, the count would be 906.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM Instrument"), 453);
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM SchemaVersion"), 14);
}

//==============================================================================
class InstrumentUpgrade : public Schema, public ::testing::WithParamInterface<int>
{
};

TEST_P (InstrumentUpgrade, EndsWithTheOtherRowsRebuilt)
{
    update();
    // The sample is added after the first update, so "qqq" has no Instrument row yet. The test
    // never calls addMissingInstruments itself; the row has to come out of the upgrade.
    addSampleWithAbbreviation ("qqq");
    ASSERT_TRUE (db.run ("UPDATE SchemaVersion SET revision=" + juce::String (GetParam()) + " WHERE tableName='Instrument'"));

    update();

    EXPECT_EQ (otherRows(), juce::StringArray ("qqq|qqq|1|1000"));
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM Instrument"), 454);
    EXPECT_EQ (db.queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='Instrument'"), 15);
}

// Range leaves out its upper end, so the upgrade starts from each revision from 0 to 14.
INSTANTIATE_TEST_SUITE_P (FromRevision, InstrumentUpgrade, ::testing::Range (0, 15));
} // namespace

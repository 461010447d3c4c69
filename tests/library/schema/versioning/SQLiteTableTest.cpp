/*
 * Exercises how a single SQLiteTable is created, versioned and patched, using small tables defined
 * here in place of the library's own. LoggedTable builds patches that write their revision number
 * to PatchLog, so a test can read back which ones ran and in what order. The Tables fixture
 * creates a table inside one transaction and can then overwrite its stored revision, which makes
 * the next create() behave as an upgrade. The remaining tests look at the generated SQL,
 * unsupported column types and reading a revision that was never stored.
 */
#include "library/schema/LibraryTables.h"
#include "library/schema/versioning/SQLiteSchemaPatcher.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::LogCapture;
using vendril::test::TestDatabase;

/** A table "T" whose patches record themselves in the table "PatchLog". */
class LoggedTable : public SQLiteTable
{
public:
    // Patches are numbered from 1, so the default failingRevision of 0 makes none of them fail.
    // PatchLog is not created here: a test that lets patches run has to create it first, or the
    // first patch fails.
    explicit LoggedTable (int numPatches, int failingRevision = 0)
        : SQLiteTable ("T")
    {
        addColumn ("id", integerColumn);
        // The three flags stand for an index, uniqueness and case-insensitive collation. "name"
        // gets a plain index and NOCASE, "code" gets UNIQUE and a unique index, and "value"
        // without flags gets neither.
        addColumn ("name", textColumn, true, false, true);
        addColumn ("code", textColumn, true, true);
        addColumn ("value", floatColumn);
        addIndex ("name,value");

        for (int revision = 1; revision <= numPatches; ++revision)
            addUpdatePatch (revision == failingRevision ? juce::String ("INSERT INTO Missing VALUES (1);")
                                                        : "INSERT INTO PatchLog VALUES (" + juce::String (revision) + ");");
    }

    void fillInitialContent (SQLiteTransaction& transaction) override
    {
        // NULL lets SQLite assign the id. Because "code" is unique, inserting "c1" a second time
        // fails unless the old row is deleted first.
        SQLiteStatement (transaction, "INSERT INTO T VALUES (NULL, 'initial', 'c1', 1.5)").executeInsert();
    }
};

class Tables : public ::testing::Test
{
protected:
    juce::String createInOneTransaction (SQLiteTable& table)
    {
        // The immediate lock claims the right to write at the start, not at the first change. The
        // error is returned after the transaction has ended, so callers see the final state of the
        // file.
        SQLiteTransaction transaction (db.get(), SQLiteTransaction::Lock::immediate);
        const auto error = table.create (transaction);
        transaction.end();
        return error;
    }

    // Changes an existing entry only, so the table has to have been created before.
    void storeRevisionOfT (int revision)
    {
        ASSERT_TRUE (db.run ("UPDATE SchemaVersion SET revision=" + juce::String (revision) + " WHERE tableName='T'"));
    }

    /** Makes table T with three patches, then stores revision 1 as an older program would have. */
    void makeTableAtRevisionOne()
    {
        // A new table runs no patches, so PatchLog can be created after it and starts out empty.
        LoggedTable original (3);
        ASSERT_EQ (createInOneTransaction (original), "");
        ASSERT_TRUE (db.run ("CREATE TABLE PatchLog(revision INTEGER)"));
        storeRevisionOfT (1);
    }

    bool analysed() const { return db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1'") == 1; }

    TestDatabase db;
};

TEST_F (Tables, CreateTableAndIndexTextsFollowTheColumnFlags)
{
    const LoggedTable table (0);
    EXPECT_EQ (table.getCreateTableSql(),
               "CREATE TABLE IF NOT EXISTS T(id INTEGER PRIMARY KEY,name TEXT COLLATE NOCASE,code TEXT UNIQUE,value FLOAT);");
    // The primary key column gets no index of its own here, unlike the text key of SchemaVersion
    // below. Single-column indexes come first in column order, followed by the compound ones.
    EXPECT_EQ (table.getCreateIndexSql(),
               juce::StringArray ("CREATE INDEX IF NOT EXISTS idx_T_name ON T(name)",
                                  "CREATE UNIQUE INDEX IF NOT EXISTS idx_T_code ON T(code)",
                                  "CREATE INDEX IF NOT EXISTS idx_T_name_value ON T(name,value)"));

    const SchemaVersionTable versions;
    EXPECT_EQ (versions.getCreateTableSql(),
               "CREATE TABLE IF NOT EXISTS SchemaVersion(tableName TEXT PRIMARY KEY COLLATE NOCASE,revision INTEGER);");
    EXPECT_EQ (versions.getCreateIndexSql(),
               juce::StringArray ("CREATE UNIQUE INDEX IF NOT EXISTS idx_SchemaVersion_tableName ON SchemaVersion(tableName)"));

    const DbTableSample samples;
    EXPECT_TRUE (samples.getCreateIndexSql().contains (
        "CREATE INDEX IF NOT EXISTS idx_Sample_soundbankId_sampleType ON Sample(soundbankId,sampleType)"));
}

TEST_F (Tables, AnUnsupportedColumnTypeIsLoggedAndLeftOut)
{
    // The capture has to exist before addColumn, which logs the error at once instead of returning
    // it. The table stays usable without the rejected column.
    const LogCapture capture;
    SQLiteTable table ("U");
    table.addColumn ("id", SQLiteTable::integerColumn);
    table.addColumn ("blob", 4);
    table.addColumn ("name", SQLiteTable::textColumn);

    EXPECT_EQ (capture.linesOf ("SQLiteTable", "ERROR"),
               juce::StringArray ("SQLiteTable: unsupported type 4 for column blob in table U"));
    EXPECT_EQ (createInOneTransaction (table), "");
    EXPECT_EQ (db.queryStrings ("SELECT name FROM pragma_table_info('U')"), juce::StringArray ("id", "name"));
}

TEST_F (Tables, TheFirstTableOfAFreshFileAlsoCreatesSchemaVersion)
{
    LoggedTable table (3);
    EXPECT_EQ (createInOneTransaction (table), "");

    // The new table is stored at 3, its number of patches, although none of them ran: its layout
    // is already the newest.
    EXPECT_EQ (db.queryRows ("SELECT tableName, revision FROM SchemaVersion ORDER BY rowid"),
               juce::StringArray ("Global|0", "SchemaVersion|0", "T|3"));
    EXPECT_EQ (db.queryRows ("SELECT name, code, value FROM T"), juce::StringArray ("initial|c1|1.5"));
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM sqlite_master WHERE name='PatchLog'"), 0) << "no patch ran";
    EXPECT_FALSE (analysed());
}

TEST_F (Tables, AnOlderTableGetsTheLaterPatchesEachStoredThenAnalysed)
{
    makeTableAtRevisionOne();
    LoggedTable table (3);

    const LogCapture capture;
    {
        SQLiteTransaction transaction (db.get());
        EXPECT_TRUE (table.needsUpdate (transaction));
    }
    EXPECT_EQ (createInOneTransaction (table), "");

    // Patch 1 is skipped because the stored revision is 1.
    EXPECT_EQ (db.queryStrings ("SELECT revision FROM PatchLog"), juce::StringArray ("2", "3"));
    EXPECT_EQ (db.queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='T'"), 3);
    // The level is padded to the width of "ERROR", hence the space after "INFO".
    EXPECT_EQ (capture.linesOf ("SQLiteSchemaPatcher", "INFO "),
               juce::StringArray ("Updating SQLite table T to revision 2", "Updating SQLite table T to revision 3"));
    EXPECT_TRUE (analysed());
}

TEST_F (Tables, AFailingPatchStopsTheUpgradeAndTheTransactionRollsBack)
{
    makeTableAtRevisionOne();
    // Patch 2 inserts into a table that does not exist, so its statement cannot even be prepared.
    LoggedTable failing (3, 2);
    {
        SQLiteTransaction transaction (db.get(), SQLiteTransaction::Lock::immediate);
        const auto error = failing.create (transaction);

        EXPECT_TRUE (error.startsWith ("SQLiteQuery failed to prepare statement:\n")) << error;
        EXPECT_TRUE (error.contains ("no such table: Missing"));
        EXPECT_TRUE (transaction.isFailed());
        // end() returns false when the work was rolled back. The stored revision thus stays at 1,
        // and a later attempt begins again with patch 2.
        EXPECT_FALSE (transaction.end());
    }

    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM PatchLog"), 0) << "patch 3 never ran";
    EXPECT_EQ (db.queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='T'"), 1);
}

TEST_F (Tables, ATableAtItsRevisionIsLeftUntouched)
{
    LoggedTable table (2);
    ASSERT_EQ (createInOneTransaction (table), "");

    {
        SQLiteTransaction transaction (db.get());
        EXPECT_FALSE (table.needsUpdate (transaction));
    }
    EXPECT_EQ (createInOneTransaction (table), "");
    // Neither the analysis nor the initial content is repeated for a current table, so T keeps its
    // single row.
    EXPECT_FALSE (analysed());
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM T"), 1);
}

TEST_F (Tables, AStoredRevisionAboveThePatchCountAlsoCountsAsNeedingAnUpdate)
{
    LoggedTable table (2);
    ASSERT_EQ (createInOneTransaction (table), "");
    // Five is more than the two patches known here. needsUpdate() looks for a difference, not only
    // for a lower number.
    storeRevisionOfT (5);

    SQLiteTransaction transaction (db.get());
    EXPECT_TRUE (table.needsUpdate (transaction));
}

TEST_F (Tables, AResetPatchRewritesTheFixedContent)
{
    class ResettingTable : public LoggedTable
    {
    public:
        // The reset is the only patch, so it is revision 1 and a new table is stored at 1. Setting
        // the revision back to 0 below makes the next create() run it.
        ResettingTable() : LoggedTable (0) { addResetContentPatch(); }
    } table;

    ASSERT_EQ (createInOneTransaction (table), "");
    ASSERT_TRUE (db.run ("UPDATE T SET name='changed'"));
    ASSERT_TRUE (db.run ("INSERT INTO T VALUES (NULL, 'extra', 'c2', 0)"));
    storeRevisionOfT (0);

    EXPECT_EQ (createInOneTransaction (table), "");
    // Both the changed and the extra row are gone. The reset has to delete them before refilling,
    // or the unique "c1" would collide.
    EXPECT_EQ (db.queryStrings ("SELECT name FROM T"), juce::StringArray ("initial"));
}

TEST_F (Tables, ReadRevisionGivesZeroForATableWithoutARow)
{
    const LoggedTable table (1);
    SQLiteTransaction transaction (db.get());
    SQLiteSchemaPatcher patcher;
    EXPECT_EQ (patcher.ensureVersionTable (transaction), "");
    // Zero is also the revision of a table that has had no patches, so a table without an entry is
    // due for patches from the first one on.
    EXPECT_EQ (patcher.readRevision (table, transaction), 0);
}
} // namespace

#include "library/schema/tables/DbTableSampleNameIndex.h"

#include "library/schema/versioning/SQLiteSchemaPatcher.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
const char* const nameIndexInsertTriggerSql = "CREATE TRIGGER IF NOT EXISTS SampleNameIndex_insert AFTER INSERT ON Sample BEGIN"
                                              " INSERT INTO SampleNameIndex(rowid, name) VALUES (new.id, new.name); END;";
} // namespace

DbTableSampleNameIndex::DbTableSampleNameIndex()
    : SQLiteTable ("SampleNameIndex")
{
}

juce::String DbTableSampleNameIndex::create (SQLiteTransaction& transaction)
{
    // Present or unknown (a lock): the base upgrades the table, or reports the lock.
    if (getPresence (transaction) != Presence::missing)
        return SQLiteTable::create (transaction);

    // External content: the index reads the names from "Sample" when rebuilt and keeps only the
    // trigram lists ("detail=none", no column sizes), which is all a superset of matches needs.
    const char* const statements[] = {
        "CREATE VIRTUAL TABLE SampleNameIndex USING fts5(name, content='Sample', content_rowid='id',"
        " tokenize='trigram', detail='none', columnsize=0);",
        nameIndexInsertTriggerSql,
        "CREATE TRIGGER IF NOT EXISTS SampleNameIndex_delete AFTER DELETE ON Sample BEGIN"
        " INSERT INTO SampleNameIndex(SampleNameIndex, rowid, name) VALUES ('delete', old.id, old.name); END;",
        "CREATE TRIGGER IF NOT EXISTS SampleNameIndex_rename AFTER UPDATE OF id, name ON Sample BEGIN"
        " INSERT INTO SampleNameIndex(SampleNameIndex, rowid, name) VALUES ('delete', old.id, old.name);"
        " INSERT INTO SampleNameIndex(rowid, name) VALUES (new.id, new.name); END;",
        "INSERT INTO SampleNameIndex(SampleNameIndex) VALUES ('rebuild');",
    };

    for (const auto* sql : statements)
    {
        SQLiteStatement statement (transaction, sql);
        statement.execute();

        if (transaction.hasErrors())
        {
            transaction.setFailed();
            return transaction.getErrorText();
        }
    }

    SQLiteSchemaPatcher patcher;
    patcher.ensureVersionTable (transaction);
    const auto error = patcher.storeRevision (*this, transaction, getRevision());
    if (error.isNotEmpty())
        transaction.setFailed();

    return error;
}

juce::String DbTableSampleNameIndex::matchQuery (const juce::String& text)
{
    // Without positions in the index a phrase cannot be asked for; each trigram is its own
    // quoted string, all of them required.
    juce::StringArray trigrams;
    for (int i = 0; i + minimumTextLength <= text.length(); ++i)
        trigrams.add ("\"" + text.substring (i, i + minimumTextLength).replace ("\"", "\"\"") + "\"");

    return trigrams.joinIntoString (" AND ");
}

bool DbTableSampleNameIndex::suspendInsertTrigger (SQLiteTransaction& transaction)
{
    return dropTrigger (transaction, "SampleNameIndex_insert");
}

void DbTableSampleNameIndex::resumeInsertTrigger (SQLiteTransaction& transaction, juce::int64 soundbankId)
{
    {
        SQLiteStatement index (transaction, "INSERT INTO SampleNameIndex(rowid, name) SELECT id, name FROM Sample WHERE soundbankId=?;");
        index.bindInt64 (1, soundbankId);
        index.execute();
    }

    SQLiteStatement (transaction, nameIndexInsertTriggerSql).execute();
}

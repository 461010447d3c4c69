#include "library/schema/tables/DbTableSampleDrawIndex.h"

#include "library/schema/versioning/SQLiteSchemaPatcher.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
// The row of the sample "new" at its group's next rank, read from the group's end of the index
// rather than counted (an aggregate inside an expression would walk the whole group).
const char* const drawIndexInsertRowSql = " INSERT OR REPLACE INTO SampleDrawIndex VALUES (new.id, new.soundbankId, new.instrAbbr,"
                                          " new.sampleType, IFNULL((SELECT rank + 1 FROM SampleDrawIndex WHERE instrAbbr=new.instrAbbr"
                                          " AND sampleType=new.sampleType AND soundbankId=new.soundbankId ORDER BY rank DESC LIMIT 1), 0));";

const char* const drawIndexInsertTriggerSql = "CREATE TRIGGER IF NOT EXISTS SampleDrawIndex_insert AFTER INSERT ON Sample BEGIN";

// The ranks of every sample that the condition selects, in one pass.
const char* const drawIndexRankAllSql = "INSERT INTO SampleDrawIndex SELECT id, soundbankId, instrAbbr, sampleType, ROW_NUMBER()"
                                        " OVER (PARTITION BY instrAbbr, sampleType, soundbankId ORDER BY id) - 1 FROM Sample";
} // namespace

DbTableSampleDrawIndex::DbTableSampleDrawIndex()
    : SQLiteTable ("SampleDrawIndex")
{
    addColumn ("id", integerColumn);
    addColumn ("soundbankId", integerColumn);
    addColumn ("instrAbbr", textColumn);
    addColumn ("sampleType", integerColumn);
    addColumn ("rank", integerColumn);
    addIndex ("instrAbbr,sampleType,soundbankId,rank");
}

juce::String DbTableSampleDrawIndex::create (SQLiteTransaction& transaction)
{
    // Present or unknown (a lock): the base upgrades the table, or reports the lock.
    if (getPresence (transaction) != Presence::missing)
        return SQLiteTable::create (transaction);

    const auto error = createNew (transaction);
    if (error.isNotEmpty())
        return error;

    const juce::String statements[] = {
        juce::String (drawIndexInsertTriggerSql) + drawIndexInsertRowSql + " END;",
        "CREATE TRIGGER IF NOT EXISTS SampleDrawIndex_delete AFTER DELETE ON Sample BEGIN"
        " DELETE FROM SampleDrawIndex WHERE id=old.id; END;",
        juce::String ("CREATE TRIGGER IF NOT EXISTS SampleDrawIndex_update AFTER UPDATE OF id, soundbankId, instrAbbr,"
                      " sampleType ON Sample BEGIN DELETE FROM SampleDrawIndex WHERE id=old.id;")
            + drawIndexInsertRowSql + " END;",
        // The samples of a file made before the table existed.
        juce::String (drawIndexRankAllSql) + ";",
    };

    for (const auto& sql : statements)
    {
        SQLiteStatement (transaction, sql).execute();
        if (transaction.hasErrors())
        {
            transaction.setFailed();
            return transaction.getErrorText();
        }
    }

    return {};
}

bool DbTableSampleDrawIndex::suspendInsertTrigger (SQLiteTransaction& transaction)
{
    return dropTrigger (transaction, "SampleDrawIndex_insert");
}

void DbTableSampleDrawIndex::resumeInsertTrigger (SQLiteTransaction& transaction, juce::int64 soundbankId)
{
    {
        SQLiteStatement rank (transaction, juce::String (drawIndexRankAllSql) + " WHERE soundbankId=?;");
        rank.bindInt64 (1, soundbankId);
        rank.execute();
    }

    SQLiteStatement (transaction, juce::String (drawIndexInsertTriggerSql) + drawIndexInsertRowSql + " END;").execute();
}

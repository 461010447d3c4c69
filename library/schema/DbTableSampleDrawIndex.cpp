#include "library/schema/DbTableSampleDrawIndex.h"

#include "library/schema/SQLiteSchemaPatcher.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
// The row of the sample "new" at its group's next rank, read from the group's end of the index
// rather than counted.
const char* const insertRowSql = " INSERT OR REPLACE INTO SampleDrawIndex VALUES (new.id, new.soundbankId, new.instrAbbr,"
                                 " new.sampleType, (SELECT IFNULL(MAX(rank) + 1, 0) FROM SampleDrawIndex WHERE"
                                 " instrAbbr=new.instrAbbr AND sampleType=new.sampleType AND soundbankId=new.soundbankId));";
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
        juce::String ("CREATE TRIGGER IF NOT EXISTS SampleDrawIndex_insert AFTER INSERT ON Sample BEGIN") + insertRowSql + " END;",
        "CREATE TRIGGER IF NOT EXISTS SampleDrawIndex_delete AFTER DELETE ON Sample BEGIN"
        " DELETE FROM SampleDrawIndex WHERE id=old.id; END;",
        juce::String ("CREATE TRIGGER IF NOT EXISTS SampleDrawIndex_update AFTER UPDATE OF id, soundbankId, instrAbbr,"
                      " sampleType ON Sample BEGIN DELETE FROM SampleDrawIndex WHERE id=old.id;")
            + insertRowSql + " END;",
        // The samples of a file made before the table existed, ranked in one pass.
        "INSERT INTO SampleDrawIndex SELECT id, soundbankId, instrAbbr, sampleType,"
        " ROW_NUMBER() OVER (PARTITION BY instrAbbr, sampleType, soundbankId ORDER BY id) - 1 FROM Sample;",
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

/*
 * Keeps the revision table outside the revision scheme it supports. The base create would upgrade
 * an existing table, and upgrade calls back into this create without end.
 */
#include "library/schema/versioning/SchemaVersionTable.h"

#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

SchemaVersionTable::SchemaVersionTable()
    : SQLiteTable ("SchemaVersion")
{
    // Ignoring case gives names that differ only in case the same row.
    addColumn ("tableName", textColumn, true, true, true);
    addColumn ("revision", integerColumn);
}

juce::String SchemaVersionTable::create (SQLiteTransaction& transaction)
{
    const auto presence = getPresence (transaction);
    if (presence == Presence::present)
        return {};

    // createNew calls this method again through the patcher, but by then the table exists and the
    // inner call returns at once.
    const auto error = presence == Presence::missing ? createNew (transaction) : transaction.getErrorText();
    if (error.isNotEmpty())
        transaction.setFailed();

    return error;
}

void SchemaVersionTable::fillInitialContent (SQLiteTransaction& transaction)
{
    SQLiteStatement insert (transaction, "INSERT INTO SchemaVersion VALUES ('Global', 0);");
    insert.executeInsert();
}

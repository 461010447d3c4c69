/*
 * Brings a table from its stored revision to its newest one, using the revision number as the
 * index of the next patch to apply. The caller's transaction carries the patches and the
 * bookkeeping together, so a rollback undoes both.
 */
#include "library/schema/versioning/SQLiteSchemaPatcher.h"

#include "library/sqlite/SQLiteLoggers.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

juce::String SQLiteSchemaPatcher::ensureVersionTable (SQLiteTransaction& transaction)
{
    return versionTable.create (transaction);
}

int SQLiteSchemaPatcher::readRevision (const SQLiteTable& table, SQLiteTransaction& transaction)
{
    SQLiteStatement query (transaction, "SELECT revision FROM SchemaVersion where tableName=?");
    query.bindString (1, table.getName());

    auto& rows = query.executeQuery();
    // A table without a row counts as revision 0, so upgrade starts with its first patch.
    return rows.next() ? rows.getInt (0) : 0;
}

// Deleting first lets the same code serve a table with or without a row.
juce::String SQLiteSchemaPatcher::storeRevision (const SQLiteTable& table, SQLiteTransaction& transaction, int revision)
{
    {
        SQLiteStatement remove (transaction, "DELETE FROM SchemaVersion WHERE tableName=?;");
        remove.bindString (1, table.getName());
        remove.execute();
    }
    {
        SQLiteStatement insert (transaction, "INSERT INTO SchemaVersion VALUES (?,?)");
        insert.bindString (1, table.getName());
        insert.bindInt (2, revision);
        insert.executeInsert();
    }

    return transaction.hasErrors() ? transaction.getErrorText() : juce::String();
}

juce::String SQLiteSchemaPatcher::upgrade (SQLiteTable& table, SQLiteTransaction& transaction)
{
    ensureVersionTable (transaction);

    const auto stored = readRevision (table, transaction);
    const auto current = table.getNumPatches();

    // With 2 stored and 4 patches, positions 2 and 3 run. This requires the patch at position p to
    // carry revision p + 1; another number would make a later upgrade repeat or skip patches.
    for (int position = juce::jmax (stored, 0); position < current; ++position)
    {
        auto* patch = table.getPatch (position);

        const auto& logger = SQLiteLoggers::schemaPatcher();
        if (logger.isEnabled (CategoryLogger::info))
            logger.log (CategoryLogger::info, "Updating SQLite table " + table.getName() + " to revision "
                                                  + juce::String (patch->getRevision()));

        const auto patchError = patch->apply (transaction);
        if (patchError.isNotEmpty())
            return patchError;

        const auto storeError = storeRevision (table, transaction, patch->getRevision());
        if (storeError.isNotEmpty())
            return storeError;
    }

    // Refreshes the query planner's statistics once, after the last patch.
    if (stored < current)
    {
        SQLiteStatement analyse (transaction, "analyze;");
        analyse.execute();
    }

    return {};
}

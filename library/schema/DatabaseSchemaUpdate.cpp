#include "library/schema/DatabaseSchemaUpdate.h"

#include "library/sqlite/SQLiteTransaction.h"

DatabaseSchemaUpdate::DatabaseSchemaUpdate (const LibrarySchema& schemaToUpdate, const SQLiteDatabase& databaseToUpdate)
    : schema (schemaToUpdate), database (databaseToUpdate)
{
    SQLiteTransaction check (database);
    tablesToUpdate = schema.countTablesNeedingUpdate (check);
    checkError = check.getErrorText();
}

juce::String DatabaseSchemaUpdate::run (std::atomic<double>& progressTarget)
{
    // Another process may have updated the file since the check; tables that are up to date
    // only read their revision.
    // The update may run on the message thread while a plug-in loads: it waits no longer than
    // any statement for another process's import, and reports the lock instead.
    SQLiteTransaction transaction (SQLiteDatabase (database.getPath(), database.getBusyTimeoutMilliseconds()),
                                   SQLiteTransaction::Lock::immediate);
    schema.createAll (transaction, progressTarget);

    const auto committed = transaction.end();
    return committed && ! transaction.hasErrors() ? juce::String() : transaction.getErrorText();
}

juce::String updateDatabaseSchema (const LibrarySchema& schema, const SQLiteDatabase& database)
{
    DatabaseSchemaUpdate update (schema, database);
    return update.isNeeded() ? update.run() : update.getCheckError();
}

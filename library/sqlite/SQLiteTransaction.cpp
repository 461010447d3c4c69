#include "library/sqlite/SQLiteTransaction.h"

#include "library/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

SQLiteTransaction::SQLiteTransaction (Lock lock)
    : SQLiteTransaction (SQLiteDatabase(), lock)
{
}

SQLiteTransaction::SQLiteTransaction (const SQLiteDatabase& databaseToUse, Lock lock)
    : database (databaseToUse), connection (std::make_unique<SQLiteConnection> (databaseToUse))
{
    begin (lock);
}

SQLiteTransaction::~SQLiteTransaction()
{
    if (! ended)
        end();
}

void SQLiteTransaction::begin (Lock lock)
{
    if (connection->getHandle() == nullptr)
    {
        failed = true;
        return;
    }

    // Only BEGIN IMMEDIATE waits for the write lock, which another writer may hold for a whole
    // import; the statements after it meet no writer and keep the ordinary timeout.
    auto* handle = connection->getHandle();
    if (lock == Lock::immediate)
        sqlite3_busy_timeout (handle, database.getWriteLockWaitMilliseconds());

    const auto result = SQLiteStatement (*this, lock == Lock::immediate ? "BEGIN IMMEDIATE TRANSACTION;" : "BEGIN TRANSACTION;").execute();
    sqlite3_busy_timeout (handle, database.getBusyTimeoutMilliseconds());
    begun = result == 0;
    busy = (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED;

    if (! begun)
    {
        // Without BEGIN every later statement would commit on its own. Close the connection so
        // that they fail and report it instead.
        failed = true;
        connection->close();
    }
}

bool SQLiteTransaction::run (const char* sql)
{
    SQLiteStatement statement (*this, sql);
    return statement.execute() == 0;
}

bool SQLiteTransaction::end()
{
    if (ended)
        return committed;

    ended = true;

    if (connection->getHandle() == nullptr)
        return false;

    if (failed)
    {
        run ("ROLLBACK;");
        return false;
    }

    committed = run ("COMMIT;");
    if (! committed)
        run ("ROLLBACK;");

    return committed;
}

juce::String SQLiteTransaction::commitOrRollBack()
{
    if (hasErrors())
        setFailed();

    end();
    return getErrorText();
}

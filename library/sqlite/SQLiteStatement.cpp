/*
 * Prepares one SQL text on an owned or borrowed connection, binds values and steps it, either as a
 * command or as a query read through the embedded cursor. stepQuery() fetches the first row, and
 * SQLiteResult::next() calls stepRow() for the later ones; both keep hasRow in line with the last
 * step, which the cursor relies on. After a failed prepare the object can still be called: binding
 * returns SQLITE_MISUSE, executing returns −1, and the reason is among the connection's errors.
 */
#include "library/sqlite/SQLiteStatement.h"

#include "library/sqlite/SQLiteLoggers.h"
#include "library/sqlite/SQLiteTransaction.h"

#include <sqlite3.h>

// ownedConnection is declared before connection, so it is already set when the pointer is taken
// from it. It is destroyed only after the destructor body has finalized the statement.
SQLiteStatement::SQLiteStatement (const SQLiteDatabase& databaseToOpen, const juce::String& text)
    : database (databaseToOpen),
      ownedConnection (std::make_unique<SQLiteConnection> (databaseToOpen)),
      connection (ownedConnection.get()),
      sql (text)
{
    prepare();
}

SQLiteStatement::SQLiteStatement (SQLiteTransaction& transaction, const juce::String& text)
    : database (transaction.getDatabase()),
      connection (&transaction.getConnection()),
      sql (text)
{
    prepare();
}

// The database member stays default-constructed here; the statement works on the borrowed
// connection alone.
SQLiteStatement::SQLiteStatement (SQLiteConnection& openConnection, const juce::String& text)
    : connection (&openConnection), sql (text)
{
    prepare();
}

SQLiteStatement::~SQLiteStatement()
{
    if (prepared != nullptr)
        sqlite3_finalize (prepared);
}

void SQLiteStatement::prepare()
{
    const auto& logger = SQLiteLoggers::statement();
    if (logger.isEnabled (CategoryLogger::debug))
        logger.log (CategoryLogger::debug, "preparing statement " + sql);

    auto* handle = connection->getHandle();
    if (handle == nullptr)
    {
        recordFailure ("SQLiteQuery failed to prepare statement:", " in sql: ");
        return;
    }

    // Only the first statement in the text is compiled; the null tail pointer means that whatever
    // follows it is not looked at.
    const auto rc = sqlite3_prepare_v2 (handle, sql.toRawUTF8(), -1, &prepared, nullptr);
    if (rc != SQLITE_OK || prepared == nullptr)
    {
        if (prepared != nullptr)
            sqlite3_finalize (prepared);

        prepared = nullptr;

        if (rc == SQLITE_OK)
        {
            // Text without any statement prepares to nothing; that is a caller's mistake too.
            connection->addError ("SQLiteQuery failed to prepare statement:");
            // SQLite reported success and has no message to give, so a fixed text fills the middle
            // of the three entries.
            connection->addError ("not an SQL statement");
            connection->addError (" in sql: " + sql);
            return;
        }

        recordFailure ("SQLiteQuery failed to prepare statement:", " in sql: ");
    }
}

void SQLiteStatement::recordFailure (const juce::String& description, const juce::String& sqlLabel)
{
    connection->addError (description);
    connection->addSqliteError();
    connection->addError (sqlLabel + sql);
}

// The result of sqlite3_reset is ignored because it only repeats the error of the last step, which
// was recorded when that step failed.
void SQLiteStatement::reset()
{
    if (prepared != nullptr)
        sqlite3_reset (prepared);
}

int SQLiteStatement::bindInt (int index, int value)
{
    return prepared != nullptr ? sqlite3_bind_int (prepared, index, value) : SQLITE_MISUSE;
}

int SQLiteStatement::bindInt64 (int index, juce::int64 value)
{
    return prepared != nullptr ? sqlite3_bind_int64 (prepared, index, (sqlite3_int64) value) : SQLITE_MISUSE;
}

int SQLiteStatement::bindString (int index, const juce::String& text)
{
    if (prepared == nullptr)
        return SQLITE_MISUSE;

    // SQLITE_TRANSIENT: SQLite copies the bytes, so the caller may bind a temporary.
    return sqlite3_bind_text (prepared, index, text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), SQLITE_TRANSIENT);
}

int SQLiteStatement::bindDouble (int index, double value)
{
    return prepared != nullptr ? sqlite3_bind_double (prepared, index, value) : SQLITE_MISUSE;
}

int SQLiteStatement::bindNull (int index)
{
    return prepared != nullptr ? sqlite3_bind_null (prepared, index) : SQLITE_MISUSE;
}

int SQLiteStatement::bindValue (int index, const SQLiteValue& value)
{
    if (const auto* number = std::get_if<juce::int64> (&value))
        return bindInt64 (index, *number);

    return bindString (index, std::get<juce::String> (value));
}

int SQLiteStatement::bindValues (const std::vector<SQLiteValue>& values, int firstIndex)
{
    for (const auto& value : values)
        bindValue (firstIndex++, value);

    return firstIndex;
}

int SQLiteStatement::execute()
{
    if (prepared == nullptr)
        return -1;

    const auto rc = sqlite3_step (prepared);
    if (rc == SQLITE_DONE)
        return 0;

    recordFailure ("SQLiteQuery failed to execute an inserting/updating/creating/altering query:", " with sql: ");
    return rc;
}

juce::int64 SQLiteStatement::executeInsert()
{
    if (prepared == nullptr)
        return -1;

    // SQLite keeps the last row id per connection, so it is read right after the step, before
    // another insert there can change it.
    if (sqlite3_step (prepared) == SQLITE_DONE)
        return (juce::int64) sqlite3_last_insert_rowid (connection->getHandle());

    recordFailure ("SQLiteQuery failed to execute an inserting query:", " with sql: ");
    return -1;
}

SQLiteResult& SQLiteStatement::executeQuery()
{
    stepQuery();
    return result;
}

int SQLiteStatement::stepQuery()
{
    if (prepared == nullptr)
        return -1;

    // Both are cleared before the step: a failed or empty query then leaves no row to read, and
    // next() hands out the new first row instead of stepping past it.
    hasRow = false;
    result.started = false;

    const auto rc = sqlite3_step (prepared);
    if (rc == SQLITE_ROW)
    {
        hasRow = true;
        return 0;
    }

    // An empty result is a success: 0 is returned with hasRow false, so the first next() gives
    // false.
    if (rc == SQLITE_DONE)
        return 0;

    recordFailure ("SQLiteQuery failed to execute an select query:", " with sql: ");
    return rc;
}

bool SQLiteStatement::stepRow()
{
    // Staying false after the end or an error keeps next() from stepping again, which could start
    // the finished query over.
    hasRow = false;

    const auto rc = sqlite3_step (prepared);
    if (rc == SQLITE_ROW)
    {
        hasRow = true;
        return true;
    }

    if (rc != SQLITE_DONE)
    {
        // To a caller of next() this looks like the end of the rows; only the recorded error tells
        // them apart.
        recordFailure ("SQLiteQuery failed to execute an select query:", " with sql: ");
        return false;
    }

    return false;
}

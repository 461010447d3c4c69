/*
 * Reads the current row of the owning statement. The cursor itself keeps only the started flag;
 * whether there is a row is the statement's hasRow. The value getters check it first, so reading
 * before a query or past the last row gives 0, empty text or null without asking SQLite.
 */
#include "library/sqlite/SQLiteResult.h"

#include "library/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

bool SQLiteResult::next()
{
    if (! statement.hasRow)
        return false;

    if (! started)
    {
        started = true;
        return true;
    }

    return statement.stepRow();
}

int SQLiteResult::getInt (int column) const
{
    return statement.hasRow ? sqlite3_column_int (statement.prepared, column) : 0;
}

juce::int64 SQLiteResult::getInt64 (int column) const
{
    return statement.hasRow ? (juce::int64) sqlite3_column_int64 (statement.prepared, column) : 0;
}

double SQLiteResult::getDouble (int column) const
{
    return statement.hasRow ? sqlite3_column_double (statement.prepared, column) : 0.0;
}

juce::String SQLiteResult::getString (int column) const
{
    if (! statement.hasRow)
        return {};

    // The text is fetched before its byte count, since the fetch may convert the value to UTF-8
    // and so change the count.
    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement.prepared, column));
    if (text == nullptr)
        return {};

    return juce::String::fromUTF8 (text, sqlite3_column_bytes (statement.prepared, column));
}

bool SQLiteResult::isNull (int column) const
{
    return ! statement.hasRow || sqlite3_column_type (statement.prepared, column) == SQLITE_NULL;
}

int SQLiteResult::getColumnCount() const
{
    return statement.prepared != nullptr ? sqlite3_column_count (statement.prepared) : 0;
}

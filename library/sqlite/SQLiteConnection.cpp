/*
 * Opens a SQLite file, closes it, and gathers the failures of everything run on it. Opening does
 * not throw: a failure leaves the handle null and an entry in the error list, so callers check
 * either one. Errors reach the list through addError(), whether or not the logger is enabled.
 */
#include "library/sqlite/SQLiteConnection.h"

#include "library/sqlite/SQLiteLoggers.h"

#include <sqlite3.h>

SQLiteConnection::SQLiteConnection (const SQLiteDatabase& database)
{
    const auto& path = database.getPath();

    // An empty name would make SQLite open a private temporary file whose writes vanish.
    if (path.isEmpty())
    {
        addError ("Failed to open database at : no database path is set");
        return;
    }

    const auto flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2 (path.toRawUTF8(), &handle, flags, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands back a handle even when opening fails. It carries the message, so
        // the text is read before close() frees it.
        addError ("Failed to open database at " + path + ": "
                  + (handle != nullptr ? juce::String::fromUTF8 (sqlite3_errmsg (handle)) : juce::String ("out of memory")));
        close();
        return;
    }

    sqlite3_busy_timeout (handle, database.getBusyTimeoutMilliseconds());
}

SQLiteConnection::~SQLiteConnection()
{
    close();
}

void SQLiteConnection::close()
{
    // The v2 call lets statements that are still unfinalized outlive this; SQLite frees the
    // connection after the last of them.
    if (handle != nullptr)
        sqlite3_close_v2 (handle);

    handle = nullptr;
}

void SQLiteConnection::planWithoutBoundValues()
{
    if (handle != nullptr)
        sqlite3_db_config (handle, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
}

void SQLiteConnection::addError (const juce::String& text)
{
    const auto& logger = SQLiteLoggers::connection();
    if (logger.isEnabled (CategoryLogger::error))
        logger.log (CategoryLogger::error, text);

    errors.add (text);
}

void SQLiteConnection::addSqliteError()
{
    addError (getSqliteMessage());
}

juce::String SQLiteConnection::getSqliteMessage() const
{
    if (handle == nullptr)
        return "database is not open";

    return juce::String::fromUTF8 (sqlite3_errmsg (handle));
}

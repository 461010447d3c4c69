#pragma once

#include "library/sqlite/SQLiteDatabase.h"

struct sqlite3;

/** One open connection to a database file with the list of every failure recorded on it.
    Connections wait for other connections' locks up to the database's busy timeout. The error
    list is never cleared: a transaction's error text holds every failure of its statements. */
class SQLiteConnection
{
public:
    explicit SQLiteConnection (const SQLiteDatabase& database);
    virtual ~SQLiteConnection();

    /** The SQLite handle, or null when the file could not be opened or the connection was closed. */
    sqlite3* getHandle() const noexcept { return handle; }

    /** Logs the text at ERROR in category "SQLiteConnection" and appends it to the error list. */
    void addError (const juce::String& text);

    /** Records SQLite's current message for this connection. */
    void addSqliteError();

    /** SQLite's current message for this connection. */
    juce::String getSqliteMessage() const;

    bool hasErrors() const noexcept { return ! errors.isEmpty(); }
    const juce::StringArray& getErrors() const noexcept { return errors; }

    /** Every recorded failure joined with line breaks; empty when there is none. */
    juce::String getErrorText() const { return errors.joinIntoString ("\n"); }

    /** Has SQLite choose each statement's plan when preparing it, whatever values are bound later.
        Otherwise a statement that holds LIKE with a bound pattern is prepared once more when it
        first runs with a pattern, to see whether the pattern starts with text that an index of
        the column could search for. */
    void planWithoutBoundValues();

    /** Closes the file; later statements on this connection fail to prepare. */
    void close();

private:
    sqlite3* handle = nullptr;
    juce::StringArray errors;

    JUCE_DECLARE_NON_COPYABLE (SQLiteConnection)
};

#pragma once

#include "library/sqlite/SQLiteConnection.h"
#include "library/sqlite/SQLiteResult.h"
#include "library/sqlite/SQLiteValue.h"

#include <memory>
#include <vector>

struct sqlite3_stmt;
class SQLiteTransaction;

/** A prepared statement with its embedded row cursor. Values are always bound as parameters;
    bound text is copied by SQLite, so temporaries may be bound. Failures are recorded on the
    connection as three entries (description, SQLite's message, the statement text). */
class SQLiteStatement
{
public:
    /** Opens a connection of its own on the database and prepares the text. */
    SQLiteStatement (const SQLiteDatabase& database, const juce::String& sql);

    /** Prepares the text on the transaction's connection. Destroy it before the transaction. */
    SQLiteStatement (SQLiteTransaction& transaction, const juce::String& sql);

    /** Prepares the text on an open connection, outside any transaction: each step of the
        statement then runs in a transaction of its own. Destroy it before the connection. */
    SQLiteStatement (SQLiteConnection& connection, const juce::String& sql);

    virtual ~SQLiteStatement();

    bool isPrepared() const noexcept { return prepared != nullptr; }

    /** Makes the statement ready to be stepped again; bindings are kept. */
    void reset();

    /** Bind to the 1-based parameter index and return SQLite's result code. */
    int bindInt (int index, int value);
    int bindInt64 (int index, juce::int64 value);
    int bindString (int index, const juce::String& text);
    int bindDouble (int index, double value);
    int bindNull (int index);
    int bindValue (int index, const SQLiteValue& value);

    /** Binds the values in order from parameter firstIndex on; returns the next free index. */
    int bindValues (const std::vector<SQLiteValue>& values, int firstIndex = 1);

    /** For statements that return no rows: 0 when done, −1 when not prepared, else the failing
        step's code (a row counts as a failure). */
    int execute();

    /** Runs an INSERT and returns the new row id, or −1 on failure. */
    juce::int64 executeInsert();

    /** Runs a query and returns the cursor, whatever the first step gave. */
    SQLiteResult& executeQuery();

    /** Fetches the first row of a query: 0 when a row or the end came, −1 when not prepared,
        else the failing step's code. */
    int stepQuery();

    /** The connection's errors joined with line breaks. */
    juce::String getErrorText() const { return connection->getErrorText(); }

    SQLiteConnection& getConnection() noexcept { return *connection; }
    const juce::String& getSql() const noexcept { return sql; }

private:
    friend class SQLiteResult;

    void prepare();
    bool stepRow();
    void recordFailure (const juce::String& description, const juce::String& sqlLabel);

    SQLiteDatabase database;
    std::unique_ptr<SQLiteConnection> ownedConnection;
    SQLiteConnection* connection = nullptr;
    juce::String sql;
    sqlite3_stmt* prepared = nullptr;
    SQLiteResult result { *this };
    bool hasRow = false;

    JUCE_DECLARE_NON_COPYABLE (SQLiteStatement)
};

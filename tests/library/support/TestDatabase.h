#pragma once

#include "library/sqlite/SQLiteDatabase.h"
#include "tests/support/TemporaryFolder.h"

class SQLiteStatement;

namespace vendril::test
{
/** Runs the query and returns column 0 of every row as text. */
juce::StringArray columnStrings (SQLiteStatement& query);

/** Reads and writes a database file directly, for checking what the code under test stored. */
class DatabaseProbe
{
public:
    explicit DatabaseProbe (const SQLiteDatabase& databaseToProbe) : database (databaseToProbe) {}
    virtual ~DatabaseProbe() = default;

    const SQLiteDatabase& get() const noexcept { return database; }

    /** Column 0 of the first row as an integer, or −1 when there is no row. */
    juce::int64 queryInt (const juce::String& sql) const;

    /** Column 0 of every row as text. */
    juce::StringArray queryStrings (const juce::String& sql) const;

    /** Every row, its columns joined with "|". */
    juce::StringArray queryRows (const juce::String& sql) const;

    /** Runs a statement that returns no rows; true when it succeeded. */
    bool run (const juce::String& sql) const;

    /** "ok" when PRAGMA integrity_check finds nothing wrong. */
    juce::String integrityCheck() const;

protected:
    DatabaseProbe() = default;

    SQLiteDatabase database;
};

/** A database file in a fresh temporary folder, also installed as the process-wide default. */
class TestDatabase : public DatabaseProbe
{
public:
    explicit TestDatabase (int busyTimeoutMilliseconds = SQLiteDatabase::defaultBusyTimeout());
    ~TestDatabase() override;

    juce::File getFile() const { return folder.getChildFile ("VendrilLibrary.db"); }

private:
    TemporaryFolder folder;
};
} // namespace vendril::test

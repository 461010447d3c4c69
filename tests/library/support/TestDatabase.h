#pragma once

#include "library/sqlite/SQLiteDatabase.h"
#include "tests/support/TemporaryFolder.h"

namespace vendril::test
{
/** A database file in a fresh temporary folder, also installed as the process-wide default. */
class TestDatabase
{
public:
    explicit TestDatabase (int busyTimeoutMilliseconds = SQLiteDatabase::defaultBusyTimeout());
    ~TestDatabase();

    const SQLiteDatabase& get() const noexcept { return database; }
    juce::File getFile() const { return folder.getChildFile ("VendrilLibrary.db"); }
    const TemporaryFolder& getFolder() const noexcept { return folder; }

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

private:
    TemporaryFolder folder;
    SQLiteDatabase database;
};
} // namespace vendril::test

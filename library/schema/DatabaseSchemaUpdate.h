#pragma once

#include "library/schema/LibrarySchema.h"
#include "library/sqlite/SQLiteDatabase.h"

#include <atomic>

/** Brings every table of the library database up to date in one transaction. The check runs when
    the object is made; run() does the work and may be called on any one thread, so that a window
    can show getProgress() meanwhile. Without a window, updateDatabaseSchema does both. */
class DatabaseSchemaUpdate
{
public:
    /** Counts the tables that need updating, without taking the write lock. */
    DatabaseSchemaUpdate (const LibrarySchema& schema, const SQLiteDatabase& database);

    int getNumTablesToUpdate() const noexcept { return tablesToUpdate; }

    /** Why the check could not tell whether the tables are up to date (another connection held a
        lock beyond the busy timeout), empty when it could. Such tables count as up to date. */
    const juce::String& getCheckError() const noexcept { return checkError; }
    bool isNeeded() const noexcept { return tablesToUpdate > 0; }

    /** Creates or upgrades all tables in one write transaction that rolls back as a whole when any
        table fails. Returns the error text, empty on success. */
    juce::String run() { return run (progress); }

    /** The same, with the progress written to the given value (a progress window's bar). */
    juce::String run (std::atomic<double>& progressTarget);

    double getProgress() const noexcept { return progress.load(); }

private:
    const LibrarySchema& schema;
    SQLiteDatabase database;
    int tablesToUpdate = 0;
    juce::String checkError;
    std::atomic<double> progress { 0.0 };
};

/** Runs the update when any table needs it; returns the error text, empty on success. A failure
    leaves the database as it was, and the next start tries again. */
juce::String updateDatabaseSchema (const LibrarySchema& schema, const SQLiteDatabase& database);

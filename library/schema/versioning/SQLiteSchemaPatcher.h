#pragma once

#include "library/schema/versioning/SchemaVersionTable.h"

/** Reads and stores table revisions in "SchemaVersion" and applies the patches a table lacks. */
class SQLiteSchemaPatcher
{
public:
    virtual ~SQLiteSchemaPatcher() = default;

    /** Creates "SchemaVersion" when it is missing. */
    juce::String ensureVersionTable (SQLiteTransaction& transaction);

    /** The stored revision of the table, 0 when none is stored. */
    int readRevision (const SQLiteTable& table, SQLiteTransaction& transaction);

    /** Replaces the table's stored revision; returns the transaction's error text when its
        connection has recorded any failure. */
    juce::String storeRevision (const SQLiteTable& table, SQLiteTransaction& transaction, int revision);

    /** Applies the patches after the stored revision, storing each revision as it goes, then
        analyses the database when anything was applied. Stops at the first failure. */
    juce::String upgrade (SQLiteTable& table, SQLiteTransaction& transaction);

private:
    SchemaVersionTable versionTable;
};

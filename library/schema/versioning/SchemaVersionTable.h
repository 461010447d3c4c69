#pragma once

#include "library/schema/versioning/SQLiteTable.h"

/** The bookkeeping table "SchemaVersion": one row of (tableName, revision) per table. */
class SchemaVersionTable : public SQLiteTable
{
public:
    SchemaVersionTable();

    /** Creates the table when it is missing; an existing one is left as it is. */
    juce::String create (SQLiteTransaction& transaction) override;

    /** Writes the row ('Global', 0). */
    void fillInitialContent (SQLiteTransaction& transaction) override;
};

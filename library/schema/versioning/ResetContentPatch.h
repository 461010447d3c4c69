#pragma once

#include "library/schema/versioning/SqlitePatch.h"

class SQLiteTable;

/** Deletes every row of its table and writes the table's fixed content again. */
class ResetContentPatch : public SqlitePatch
{
public:
    ResetContentPatch (int revisionNumber, SQLiteTable& tableToReset) noexcept
        : SqlitePatch (revisionNumber), table (tableToReset)
    {
    }

    juce::String apply (SQLiteTransaction& transaction) override;

private:
    SQLiteTable& table;
};

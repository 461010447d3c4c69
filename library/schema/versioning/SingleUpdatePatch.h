/*
 * Pairs a revision number with its own copy of an SQL text, so the caller's string need not
 * outlive the constructor.
 */
#pragma once

#include "library/schema/versioning/SqlitePatch.h"

/** Runs one fixed SQL statement. */
class SingleUpdatePatch : public SqlitePatch
{
public:
    SingleUpdatePatch (int revisionNumber, const juce::String& statementText)
        : SqlitePatch (revisionNumber), sql (statementText)
    {
    }

    juce::String apply (SQLiteTransaction& transaction) override;

    const juce::String& getSql() const noexcept { return sql; }

private:
    juce::String sql;
};

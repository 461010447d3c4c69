#pragma once

#include <juce_core/juce_core.h>

class SQLiteTransaction;

/** One step of a table's schema or content history. Its revision is its 1-based position in the
    table's patch list. */
class SqlitePatch
{
public:
    explicit SqlitePatch (int revisionNumber) noexcept : revision (revisionNumber) {}
    virtual ~SqlitePatch() = default;

    /** Applies the patch; returns the error text, empty on success. */
    virtual juce::String apply (SQLiteTransaction& transaction) = 0;

    int getRevision() const noexcept { return revision; }

private:
    int revision;
};

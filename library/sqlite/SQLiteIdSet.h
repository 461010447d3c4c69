#pragma once

#include "library/sqlite/SQLiteConnection.h"

#include <cstdint>
#include <vector>

/** A set of row ids held in memory that the statements of one connection test with an SQL
    function of one argument: name(id) gives 1 for an id in the set and 0 otherwise.

    The test needs nothing but the id, which every index entry of a table carries: SQLite
    evaluates it from the index entry, before it reads the row. A set found once (the candidates
    of a search, say) thus narrows later queries at the cost of one look-up in memory per index
    entry they step over, and the rows of the ids outside it are never read.

    Ids that lie close together, as a table's row ids do, are kept as one bit each over their
    range, which a test reads in one step; ids spread so wide that those bits would take more
    memory than the ids themselves are kept sorted and searched.

    The function stays registered until the connection closes and refers to this object, which
    must outlive that use. Used on one thread. */
class SQLiteIdSet
{
public:
    SQLiteIdSet() = default;

    /** Makes name(id) test this set on the connection; false, with the failure recorded on the
        connection, when SQLite refused. */
    bool registerFunction (SQLiteConnection& connection, const char* name);

    /** Replaces the set's ids; an id given twice is kept once. */
    void assign (std::vector<juce::int64> ids);

    bool contains (juce::int64 id) const noexcept;
    size_t size() const noexcept { return numIds; }

private:
    std::vector<juce::int64> sortedIds;
    std::vector<std::uint64_t> bits;
    juce::int64 lowest = 0;
    size_t numIds = 0;

    JUCE_DECLARE_NON_COPYABLE (SQLiteIdSet)
};

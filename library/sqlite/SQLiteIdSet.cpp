/*
 * Lets SQL statements test ids against a set in memory. assign() picks one of two layouts, a
 * bitmap or a sorted list, and contains() tells them apart by whether the bitmap is empty. SQLite
 * keeps just a pointer to the set, so ids assigned after registration apply to later calls.
 */
#include "library/sqlite/SQLiteIdSet.h"

#include <sqlite3.h>

#include <algorithm>

namespace
{
void testId (sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto& set = *static_cast<const SQLiteIdSet*> (sqlite3_user_data (context));
    // SQLite converts a NULL argument to 0, so it is tested as id 0.
    sqlite3_result_int (context, set.contains (sqlite3_value_int64 (arguments[0])) ? 1 : 0);
}
} // namespace

bool SQLiteIdSet::registerFunction (SQLiteConnection& connection, const char* name)
{
    // Direct only: no trigger or view of the file can call it.
    const auto result = sqlite3_create_function_v2 (connection.getHandle(), name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                    this, testId, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        return true;

    connection.addError ("Failed to register the SQL function " + juce::String (name) + ":");
    connection.addSqliteError();
    return false;
}

void SQLiteIdSet::assign (std::vector<juce::int64> ids)
{
    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    numIds = ids.size();
    bits.clear();

    if (ids.empty())
    {
        sortedIds.clear();
        return;
    }

    // Offsets are taken in unsigned arithmetic, which no pair of 64-bit ids overflows.
    lowest = ids.front();
    const auto words = ((std::uint64_t) ids.back() - (std::uint64_t) lowest) / 64 + 1;
    // Both layouts use 64 bits per element, so the counts compare directly. Ids 10, 20 and 200
    // need 190 / 64 + 1 = 3 words, no more than 3 ids, and become bits; 10 and 1000 need 16 words
    // and stay a list.
    if (words > ids.size())
    {
        sortedIds = std::move (ids);
        return;
    }

    bits.assign ((size_t) words, 0);
    for (const auto id : ids)
    {
        const auto offset = (std::uint64_t) id - (std::uint64_t) lowest;
        bits[(size_t) (offset / 64)] |= std::uint64_t { 1 } << (offset % 64);
    }

    sortedIds.clear();
}

bool SQLiteIdSet::contains (juce::int64 id) const noexcept
{
    if (bits.empty())
        return std::binary_search (sortedIds.begin(), sortedIds.end(), id);

    const auto offset = (std::uint64_t) id - (std::uint64_t) lowest;
    // An id below lowest wraps round to a huge offset, so the one size check rejects ids on both
    // sides before the bitmap is read.
    return offset / 64 < bits.size() && ((bits[(size_t) (offset / 64)] >> (offset % 64)) & 1) != 0;
}

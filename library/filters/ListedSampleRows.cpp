/*
 * Serves the rows of a sample listing on demand, a page at a time. When getRow() meets a row not
 * yet read, readPage() fills the whole page around it, and later calls are answered from memory.
 */
#include "library/filters/ListedSampleRows.h"

#include "library/LibraryLimits.h"
#include "library/filters/BrowsingConnection.h"
#include "library/sqlite/SQLiteResult.h"

#include <unordered_map>

ListedSampleRows::ListedSampleRows (BrowsingConnection& browsingConnection, std::vector<juce::int64> listedIds)
    : connection (&browsingConnection), ids (std::move (listedIds)), rows (ids.size())
{
}

const SoundbankSampleRow& ListedSampleRows::getRow (int index)
{
    jassert (juce::isPositiveAndBelow (index, (int) ids.size()));

    if (! rows[(size_t) index].has_value())
        readPage (index);

    return *rows[(size_t) index];
}

void ListedSampleRows::readPage (int index)
{
    // Rounds down to the start of a page: with pages of 50, index 120 would read 100 to 149, or
    // fewer at the listing's end.
    const auto first = (size_t) index - (size_t) index % LibraryLimits::listedSampleRowsPerRead;
    const auto end = std::min (ids.size(), first + LibraryLimits::listedSampleRowsPerRead);

    std::unordered_map<juce::int64, size_t> positions;
    std::vector<SQLiteValue> unread;
    for (auto i = first; i < end; ++i)
    {
        if (rows[i].has_value())
            continue;

        positions.emplace (ids[i], i);
        unread.emplace_back (ids[i]);
        // The empty row goes in before the query, so getRow() can dereference it even if nothing
        // is found, and the id is not queried again.
        rows[i].emplace();
    }

    if (connection == nullptr)
        return;

    SQLiteSelectBuilder builder;
    builder.setColumns (SoundbankSample::getColumnList());
    builder.setFrom ("Sample", "s");
    builder.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    builder.addCondition (sqlInList ("s.id", std::move (unread)));

    // Results may come in any order, so the id in column 1 finds each one's position.
    connection->forEachRow (builder, [&] (const SQLiteResult& result) {
        if (const auto found = positions.find (result.getInt64 (1)); found != positions.end())
            rows[found->second] = SoundbankSampleRow::read (result);
    });
}

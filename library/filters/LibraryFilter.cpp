/*
 * Turns query rows into browser items, either filter values or samples, with all reading done
 * through the shared connection. getChildItems walks down the chain to the first browsable filter
 * and adds one item per row; appendSamples ends the path by listing sample ids and wrapping them.
 */
#include "library/filters/LibraryFilter.h"

#include "library/filters/FilteringLibraryItem.h"
#include "library/filters/ListedSampleRows.h"
#include "library/soundbank/SoundbankSample.h"
#include "library/sqlite/SQLiteResult.h"

void LibraryFilter::getChildItems (VendrilLibraryItem::Array& children, VendrilLibraryItem* parent,
                                   SQLiteSelectBuilder& builder)
{
    if (! isBrowsable())
    {
        // The same parent and builder go on, so the next filter's values take this level's place;
        // with no next filter nothing is added.
        if (next != nullptr)
            next->getChildItems (children, parent, builder);

        return;
    }

    builder.setFrom (getSampleTable(), "s");
    addValueColumns (builder);

    forEachValue (builder, [&] (const SQLiteResult& row) {
        const bool lastLevel = row.getBool (1) && next == nullptr;
        // The item copies the builder, so the condition it prepends does not reach its siblings.
        children.add (new FilteringLibraryItem (row.getString (0), parent, *this, lastLevel, builder, getValueCondition (row)));
    });
}

juce::String LibraryFilter::getSampleTable() const
{
    // jassert checks this in debug builds only; the connection must be set before a filter is
    // used.
    jassert (connection != nullptr);
    return connection->getSampleTable();
}

bool LibraryFilter::testsCandidatesInPlace() const
{
    jassert (connection != nullptr);
    return connection->testsCandidatesInPlace();
}

void LibraryFilter::forEachRow (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const
{
    jassert (connection != nullptr);
    connection->forEachRow (builder, useRow);
}

void LibraryFilter::forEachRow (const juce::String& sql, const SQLiteSelectBuilder& boundValues,
                                const std::function<void (const SQLiteResult&)>& useRow) const
{
    jassert (connection != nullptr);
    connection->forEachRow (sql, boundValues, useRow);
}

void LibraryFilter::forEachValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const
{
    forEachRow (builder, useRow);
}

void LibraryFilter::appendSamples (const SQLiteSelectBuilder& builder, VendrilLibraryItem* parent,
                                   VendrilLibraryItem::Array& children) const
{
    jassert (connection != nullptr);
    // Ordered by "s.name,s.id", listSampleIds reads the id from column 1; without an order the
    // folders' URL order applies.
    auto ids = builder.getOrderBy().isEmpty() ? connection->listSampleIdsByFolder (builder) : connection->listSampleIds (builder);
    const SoundbankSampleRows::Ptr rows = new ListedSampleRows (*connection, ids);

    children.ensureStorageAllocated (children.size() + (int) ids.size());
    // The samples share one rows object, and i is each sample's place in the ids it was built
    // from.
    for (size_t i = 0; i < ids.size(); ++i)
        children.add (new SoundbankSample (ids[i], rows, (int) i, parent));
}

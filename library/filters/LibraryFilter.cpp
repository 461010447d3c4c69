#include "library/filters/LibraryFilter.h"

#include "library/filters/FilteringLibraryItem.h"
#include "library/items/SoundbankSample.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

void LibraryFilter::getChildItems (VendrilLibraryItem::Array& children, VendrilLibraryItem* parent,
                                   SQLiteSelectBuilder& builder)
{
    if (previous == nullptr)
    {
        for (auto* filter = this; filter != nullptr; filter = filter->next)
        {
            const auto condition = filter->getStandingCondition();
            if (condition.isEmpty())
                continue;

            // The joins that the condition needs come with the filter's value columns.
            filter->addValueColumns (builder);
            builder.addCondition (condition);
        }
    }

    if (! isBrowsable())
    {
        if (next != nullptr)
            next->getChildItems (children, parent, builder);

        return;
    }

    builder.setFrom ("Sample", "s");
    addValueColumns (builder);

    // The first column's query, and only that, also carries the restrictions of the standing
    // filters in front of it; the items keep the builder without them.
    auto query = builder;
    auto* filter = previous;
    while (filter != nullptr && ! filter->isBrowsable())
        filter = filter->previous;

    if (filter == nullptr)
        for (filter = previous; filter != nullptr; filter = filter->previous)
            query.prependCondition (filter->getFirstColumnRestriction());

    forEachRow (query, [&] (const SQLiteResult& row) {
        const bool lastLevel = row.getBool (1) && next == nullptr;
        children.add (new FilteringLibraryItem (row.getString (0), parent, *this, lastLevel, builder, getValueCondition (row)));
    });
}

void forEachRow (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow)
{
    SQLiteTransaction transaction;
    SQLiteStatement query (transaction, builder.toSql());
    builder.bindValues (query);

    auto& rows = query.executeQuery();
    while (rows.next())
        useRow (rows);
}

void appendSamples (const SQLiteSelectBuilder& builder, VendrilLibraryItem* parent, VendrilLibraryItem::Array& children)
{
    forEachRow (builder, [&] (const SQLiteResult& row) {
        children.add (new SoundbankSample (row.getString (0), nullptr, parent, row));
    });
}

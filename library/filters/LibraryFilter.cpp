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

    // Below the standing filters at the head of the chain, the first column limits the listing
    // to their candidates; the unary plus keeps SQLite from starting there in the deeper
    // columns, whose items get the restriction with the builder.
    auto query = builder;
    auto* filter = previous;
    while (filter != nullptr && ! filter->isBrowsable())
        filter = filter->previous;

    if (filter == nullptr)
    {
        for (filter = previous; filter != nullptr; filter = filter->previous)
        {
            const auto candidates = filter->getCandidateIds();
            if (candidates.isEmpty())
                continue;

            query.prependCondition ({ "s.id IN (" + candidates.text + ")", candidates.values });
            builder.prependCondition ({ "+s.id IN (" + candidates.text + ")", candidates.values });
        }
    }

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

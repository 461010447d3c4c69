#pragma once

#include "library/items/VendrilLibraryItem.h"

#include <functional>

class SQLiteResult;

/** What one value of a browsable filter adds: the bound condition that restricts the listings
    below it, and the literal text that names the value in its item's URL. */
struct FilterValue
{
    SQLiteCondition condition;
    juce::String urlComponent;
};

/** One filter of the library browser. A browsable filter lists its values as a column of items;
    a standing filter restricts every listing of the chain it is in. The library owns one object
    of each kind and links the active ones into a chain; items keep a plain pointer to the filter
    that made them and ask its successor for their children.

    Filters, their links and the items they make are used on the message thread only. */
class LibraryFilter
{
public:
    LibraryFilter() = default;
    virtual ~LibraryFilter() = default;

    /** True when the filter makes a browser column of values. */
    virtual bool isBrowsable() const { return true; }

    /** Appends the items of this filter's column to children. The head of a chain first joins
        the standing conditions of every filter of the chain to the builder's WHERE text; a
        standing filter then hands over to its successor. Each value row becomes an item whose
        own query carries the value's condition and everything the builder held. */
    virtual void getChildItems (VendrilLibraryItem::Array& children, VendrilLibraryItem* parent,
                                SQLiteSelectBuilder& builder);

    /** The column title; empty for standing filters. */
    virtual juce::String getTitle() const { return {}; }

    /** Puts the value columns, joins, grouping and order into the builder. */
    virtual void addValueColumns (SQLiteSelectBuilder&) const {}

    /** The condition of the value in the row's first columns. */
    virtual FilterValue getValueCondition (const SQLiteResult&) const { return {}; }

    /** The condition that restricts the whole chain while the filter is in it; empty for none. */
    virtual SQLiteCondition getStandingCondition() const { return {}; }

    /** A SELECT of the ids of every sample that the standing condition may let through, read
        from indexes only, with its values; empty when the filter cannot narrow the samples so.
        The listings test only these samples against the standing condition: the first column
        starts from them, the deeper columns, whose value conditions name fewer rows, check
        them before reading a row. */
    virtual SQLiteCondition getCandidateIds() const { return {}; }

    void link (LibraryFilter* newPrevious, LibraryFilter* newNext) noexcept
    {
        previous = newPrevious;
        next = newNext;
    }

    LibraryFilter* getPrevious() const noexcept { return previous; }
    LibraryFilter* getNext() const noexcept { return next; }

private:
    LibraryFilter* previous = nullptr;
    LibraryFilter* next = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LibraryFilter)
};

/** Runs the builder's SELECT with its values bound in a transaction of its own on the default
    database and hands every row to the callback. A failure is logged by the SQLite layer and
    yields no rows. */
void forEachRow (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow);

/** Runs a query over the sample column list and appends one sample item per row, under parent. */
void appendSamples (const SQLiteSelectBuilder& builder, VendrilLibraryItem* parent, VendrilLibraryItem::Array& children);

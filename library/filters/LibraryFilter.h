#pragma once

#include "library/filters/BrowsingConnection.h"
#include "library/items/VendrilLibraryItem.h"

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
    that made them and ask its successor for their children. Every listing runs on the browsing
    connection that the owner hands each filter.

    Filters, their links and the items they make are used on the message thread only. */
class LibraryFilter
{
public:
    LibraryFilter() = default;
    virtual ~LibraryFilter() = default;

    /** True when the filter makes a browser column of values. */
    virtual bool isBrowsable() const { return true; }

    /** Appends the items of this filter's column to children; a standing filter hands over to
        its successor. The builder's WHERE text holds the restriction of the chain's standing
        conditions and the values chosen above. Each value row becomes an item whose own query
        carries the value's condition and everything the builder held. */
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

    /** A SELECT of the ids (column "id") of every sample that the standing condition may let
        through, read from indexes only, with its values; empty when the filter cannot narrow the
        samples so. Only these samples are then tested against the standing condition. */
    virtual SQLiteCondition getCandidateIds() const { return {}; }

    /** The connection that this filter's listings run on. */
    void setConnection (BrowsingConnection& connectionToUse) noexcept { connection = &connectionToUse; }

    /** The table (alias "s") that this filter's listings read samples from. */
    juce::String getSampleTable() const;

    /** True while the listings read "Sample" and test a search's candidates in place. */
    bool testsCandidatesInPlace() const;

    /** Runs the builder's SELECT on the browsing connection and hands every row to the callback. */
    void forEachRow (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const;

    /** Runs the SELECT text, whose parameters are those of the builder in their order, on the
        browsing connection and hands every row to the callback. */
    void forEachRow (const juce::String& sql, const SQLiteSelectBuilder& boundValues,
                     const std::function<void (const SQLiteResult&)>& useRow) const;

    /** Lists the samples that the builder's conditions choose, in its order (which ends with the
        sample's id), or without one in the URL order of their folders and by id within a folder,
        and appends one sample item per sample under parent, made from its id: the items read their
        rows when first asked for (ListedSampleRows). */
    void appendSamples (const SQLiteSelectBuilder& builder, VendrilLibraryItem* parent, VendrilLibraryItem::Array& children) const;

    void link (LibraryFilter* newPrevious, LibraryFilter* newNext) noexcept
    {
        previous = newPrevious;
        next = newNext;
    }

    LibraryFilter* getPrevious() const noexcept { return previous; }
    LibraryFilter* getNext() const noexcept { return next; }

protected:
    /** Lists the rows of this filter's values (the value, and a count that is not 0) for the
        builder that addValueColumns filled. Base: the builder's grouped SELECT. */
    virtual void forEachValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const;

private:
    LibraryFilter* previous = nullptr;
    LibraryFilter* next = nullptr;
    BrowsingConnection* connection = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LibraryFilter)
};

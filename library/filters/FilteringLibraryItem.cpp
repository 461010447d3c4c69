/*
 * Narrows its own copy of the parent's query to one filter value, then fills its children from it
 * on first request, through the next filter or, at the chain's end, as samples.
 */
#include "library/filters/FilteringLibraryItem.h"

FilteringLibraryItem::FilteringLibraryItem (const juce::String& value, VendrilLibraryItem* parentItem,
                                            LibraryFilter& owningFilter, bool isLastLevel,
                                            const SQLiteSelectBuilder& builder, const FilterValue& filterValue)
    : VendrilLibraryItem (value, parentItem),
      filter (owningFilter),
      query (builder),
      lastLevel (isLastLevel),
      urlComponent (filterValue.urlComponent)
{
    // A grouping left from the listing that produced this value would merge the rows listed below
    // it.
    query.setGroupBy ({});
    query.prependCondition (filterValue.condition);
    getUrl();
}

VendrilLibraryItem::Array& FilteringLibraryItem::getChildren()
{
    if (! children.isEmpty())
        return children;

    if (auto* next = filter.getNext())
    {
        next->getChildItems (children, this, query);
        return children;
    }

    query.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    // Without an order of its own, the listing gives the samples in their folders' URL order.
    query.setOrderBy ({});
    filter.appendSamples (query, this, children);
    return children;
}

#include "library/filters/FilteringLibraryItem.h"

#include "library/soundbank/SoundbankSample.h"

FilteringLibraryItem::FilteringLibraryItem (const juce::String& value, VendrilLibraryItem* parentItem,
                                            LibraryFilter& owningFilter, bool isLastLevel,
                                            const SQLiteSelectBuilder& builder, const FilterValue& filterValue)
    : VendrilLibraryItem (value, parentItem),
      filter (owningFilter),
      query (builder),
      lastLevel (isLastLevel),
      urlComponent (filterValue.urlComponent)
{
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

    query.setColumns (SoundbankSample::getColumnList());
    query.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    query.innerJoin ("SoundbankFolder", "sf", "s.parentId=sf.id");
    query.setOrderBy ("sf.url");
    filter.appendSamples (query, this, children);
    return children;
}

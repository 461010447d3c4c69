/*
 * Lists what lies under one soundbank folder on first request and keeps it: subfolders come from
 * the folder filter, samples from a query on this folder's id.
 */
#include "library/filters/AncestorFilteringItem.h"

AncestorFilteringItem::AncestorFilteringItem (const juce::String& folderName, VendrilLibraryItem* parentItem,
                                              LibraryFilterFolder& filter, bool holdsSamples,
                                              const SQLiteCondition& conditions, juce::int64 folderId)
    : VendrilLibraryItem (folderName, parentItem),
      id (folderId),
      folderFilter (filter),
      savedWhere (conditions),
      hasSamples (holdsSamples)
{
    getUrl();
}

VendrilLibraryItem::Array& AncestorFilteringItem::getChildren()
{
    if (! children.isEmpty())
        return children;

    if (! hasSamples)
    {
        query.setWhere (savedWhere.text, savedWhere.values);
        folderFilter.getChildItems (children, this, query);
        return children;
    }

    query.setFrom (folderFilter.getSampleTable(), "s");
    // The inner join drops a sample whose instrAbbr has no Instrument row.
    query.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    query.setWhere ("s.parentId=?", { id });
    query.addCondition (savedWhere);
    // A non-empty order makes appendSamples use listSampleIds, which takes the id from the last
    // column named here, so s.id must stay last.
    query.setOrderBy ("s.name,s.id");
    folderFilter.appendSamples (query, this, children);
    return children;
}

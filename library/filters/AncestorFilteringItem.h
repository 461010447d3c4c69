#pragma once

#include "library/filters/LibraryFilters.h"

/** One soundbank folder listed by the folder filter. When it holds matching samples itself its
    children are those samples; otherwise they are its subfolders that hold matching samples at
    any depth. Its URL component is the folder's name, so its URL is the folder's own. */
class AncestorFilteringItem : public VendrilLibraryItem
{
public:
    AncestorFilteringItem (const juce::String& name, VendrilLibraryItem* parent, LibraryFilterFolder& folderFilter,
                           bool hasSamples, const SQLiteCondition& savedWhere, juce::int64 id);

    int getItemType() const override { return filterValueItem; }
    bool isLeaf() const override { return false; }
    bool containsSamples() const override { return hasSamples; }
    Array& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getUrlComponent() const override { return getName(); }
    const SQLiteSelectBuilder& getQuery() const override { return query; }

private:
    juce::int64 id;
    SQLiteSelectBuilder query;
    LibraryFilterFolder& folderFilter;
    SQLiteCondition savedWhere;
    Array children;
    bool hasSamples;
};

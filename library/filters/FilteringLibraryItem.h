#pragma once

#include "library/filters/LibraryFilter.h"

/** One value of a browsable filter. Its query holds every value condition chosen above it and
    the chain's standing conditions; its children are the next filter's values, or the samples
    when its filter ends the chain. Its URL component is the value's literal condition, so the
    URL names the browser position and differs per value. */
class FilteringLibraryItem : public VendrilLibraryItem
{
public:
    FilteringLibraryItem (const juce::String& value, VendrilLibraryItem* parent, LibraryFilter& filter, bool lastLevel,
                          const SQLiteSelectBuilder& builder, const FilterValue& filterValue);

    int getItemType() const override { return filterValueItem; }
    bool isLeaf() const override { return false; }
    bool containsSamples() const override { return lastLevel; }
    Array& getChildren() override;
    juce::String getUrlComponent() const override { return urlComponent; }
    const SQLiteSelectBuilder& getQuery() const override { return query; }

private:
    LibraryFilter& filter;
    SQLiteSelectBuilder query;
    Array children;
    bool lastLevel;
    juce::String urlComponent;
};

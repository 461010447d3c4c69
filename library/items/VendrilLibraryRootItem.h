#pragma once

#include "library/items/VendrilLibraryItem.h"

/** The root of the library tree, URL "vendril:". Its children are the library's top-level items,
    an array that the library owns and rebuilds. */
class VendrilLibraryRootItem : public VendrilLibraryItem
{
public:
    explicit VendrilLibraryRootItem (Array& topItems);

    juce::String getUrl() override { return "vendril:"; }
    int getItemType() const override { return rootItem; }
    bool isLeaf() const override { return false; }
    bool containsSamples() const override { return false; }
    Array& getChildren() override { return children; }
    juce::String getUrlComponent() const override { return {}; }

private:
    Array& children;
};

#pragma once

#include "library/sqlite/SQLiteSelectBuilder.h"

/** The kinds of library items, as getItemType() reports them. */
enum LibraryItemType
{
    soundbankFolderItem = 2,
    soundbankSampleItem = 3,
    userbankItem = 4,
    userbankFolderItem = 5,
    userbankSampleItem = 6,
    filterValueItem = 9,
    rootItem = 10
};

/** A node of the library tree that the browser shows: a name, a parent, a kind, children loaded
    on first use and a URL, the text by which the rest of the system names a sample or a folder.
    The URL is built from the ancestors' URL components on first use and cached.

    Items are built and walked on one thread at a time (the message thread, or an import or export
    task while it runs); they have no locks. A parent's children array owns its children; a child
    points to its parent without owning it, so an item held after its tree was dropped uses only
    itself: its URL, which it computes when it is made (each kind in its constructor), and for a
    soundbank's items their soundbank, which they hold counted (SoundbankItem). A sample that a
    filter lists is made from its id alone and reads its row, URL included, when first asked for
    (SoundbankSample), on the message thread. */
class VendrilLibraryItem : public virtual juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilLibraryItem>;
    using Array = juce::ReferenceCountedArray<VendrilLibraryItem>;

    VendrilLibraryItem (const juce::String& name, VendrilLibraryItem* parent);
    ~VendrilLibraryItem() override;

    virtual const juce::String& getName() const { return name; }

    /** Renames the item; a URL that was already read stays as it was. */
    virtual void setName (const juce::String& newName) { name = newName; }

    /** The item's URL: its scheme, the URL components of its ancestors each followed by "/", then
        its own component. Computed once and cached. */
    virtual juce::String getUrl();

    virtual int getItemType() const = 0;
    virtual bool isLeaf() const = 0;

    /** True when the item's children are samples. */
    virtual bool containsSamples() const = 0;

    /** The children, loaded on first use. */
    virtual Array& getChildren() = 0;

    /** The database id, 0 when the item has none. */
    virtual juce::int64 getId() const { return 0; }

    /** The item's own part of its URL. */
    virtual juce::String getUrlComponent() const = 0;
    virtual juce::String getUrlScheme() const { return "vendril:"; }

    /** Attaches the item to a parent; a URL that was already read stays as it was. */
    virtual void setParent (VendrilLibraryItem* newParent) { parent = newParent; }

    /** The query that lists the item's children; empty for every kind but the filter values. */
    virtual const SQLiteSelectBuilder& getQuery() const;

    Ptr getParent() const { return parent; }
    VendrilLibraryItem* getParentPointer() const noexcept { return parent; }

protected:
    /** A shared empty array for items without children. */
    static Array& noChildren();

    VendrilLibraryItem* parent = nullptr;
    juce::String url;
    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE (VendrilLibraryItem)
};

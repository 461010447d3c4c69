#pragma once

#include "gui/browser/columns/HoverEffectListBox.h"
#include "gui/browser/columns/LibraryItemListBoxModel.h"

#include <functional>

/** A column browser over the library's item tree: column 0 lists the children of a root item and
    each further column the children of the item selected in the column to its left. Subclasses
    give the policy (what opening and selecting do, the root, the list model, the sizes); the
    container keeps the columns, lays them out and slides them into place.

    Layout: the first column is as wide as its widest row (one sixth of the width with more than
    three columns), the middle columns collapse to narrow strips, and the last two share the rest,
    the last taking at most width / 2.4. Message thread. */
class FolderContainer : public juce::Component
{
public:
    /** A millisecond counter; tests set their own. */
    using Clock = std::function<juce::uint32()>;

    FolderContainer();
    ~FolderContainer() override;

    /** The library whose column titles head the columns and whose soundbanks decide which
        samples are usable. */
    void connectContainer (VendrilSampleLibrary& sampleLibrary);
    VendrilSampleLibrary* getLibrary() const noexcept { return library; }

    /** Rebuilds the columns for an item. */
    virtual void openItem (VendrilLibraryItem::Ptr item) = 0;

    /** A row holding item was selected in the column of model; rows are the column's selection. */
    virtual void itemSelected (VendrilLibraryItem::Ptr item, LibraryItemListBoxModel& model, const juce::SparseSet<int>& rows) = 0;

    virtual VendrilLibraryItem::Ptr getRootItem() = 0;
    virtual int getRowHeightFor (int height, int width) const = 0;

    /** The row height of the browsers' columns: width / 35, at most 20. */
    static int rowHeightForWidth (int width) noexcept;

    virtual int getHeaderHeightFor (int height, int width, int rowHeightForSize) const = 0;
    virtual std::unique_ptr<LibraryItemListBoxModel> createListModel (VendrilLibraryItem::Ptr item) = 0;

    /** A right click in the column of columnItem, on the row of clickedItem (null outside the
        rows): a container with an item menu shows it. The base has none. */
    virtual void itemMenuRequested (VendrilLibraryItem::Ptr columnItem, VendrilLibraryItem::Ptr clickedItem);

    /** Whether the sample with this URL plays alone in prelisten: its row shows a pause sign. */
    virtual bool isPrelistening (const juce::String& url) const = 0;

    /** Makes item the last column: the columns right of its deepest shown ancestor close first.
        When toSelect is given, its row (found by URL) is selected in the new last column. */
    void showItem (VendrilLibraryItem::Ptr item, VendrilLibraryItem::Ptr toSelect);

    /** Shows every ancestor of item, each with the next item of the path selected, then item. */
    void openPath (VendrilLibraryItem::Ptr item, VendrilLibraryItem::Ptr toSelect);

    /** Places the columns; immediate places them without the slide. */
    void layoutColumns (bool immediate);

    int getNumColumns() const noexcept { return lists.size(); }
    HoverEffectListBox* getFirstList() const noexcept { return lists.getFirst(); }
    HoverEffectListBox* getLastList() const noexcept { return lists.getLast(); }
    HoverEffectListBox* getList (int index) const noexcept { return lists[index]; }
    juce::Label* getLabel (int index) const noexcept { return labels[index]; }
    VendrilLibraryItem::Ptr getColumnItem (int index) const { return items[index]; }

    /** True for the last list; with no columns, only for null. */
    bool isLastColumn (const HoverEffectListBox* list) const noexcept;

    /** Left arrow: closes the columns right of list's, and the column to its left takes focus. */
    void focusPreviousColumn (HoverEffectListBox& list);

    /** Right arrow: the next column takes focus and selects its first row. */
    void focusNextColumn (HoverEffectListBox& list);

    /** Selects the row after (before) the last column's first selected row, wrapping round. With
        no selection, "next" selects row 0 and "previous" row n - 2 (row 0 when n is 1). */
    void selectNextInLastColumn();
    void selectPreviousInLastColumn();

    int getRowHeight() const noexcept { return rowHeight; }
    int getHeaderHeight() const noexcept { return headerHeight; }

    void setClock (Clock newClock) { clock = std::move (newClock); }
    juce::uint32 now() const { return clock(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    /** The remembered selection of the last sample column, restored when the columns are rebuilt. */
    juce::Array<juce::int64> selectedIds;
    juce::StringArray selectedUrls;

    /** Set while the columns are rebuilt: no slides, and no hand-over of the selection. */
    bool busy = false;

private:
    void removeColumnsAfter (int index);
    void appendColumn (VendrilLibraryItem::Ptr item);
    void updateHeaderTexts();
    void setColumnBounds (int index, int x, int width, bool immediate);
    void moveSelectionInLastColumn (int step);
    int getWidestRowOfFirstColumn() const;

    VendrilSampleLibrary* library = nullptr;
    int rowHeight = 0;
    int headerHeight = 0;
    VendrilLibraryItem::Array items;
    juce::OwnedArray<LibraryItemListBoxModel> models;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<HoverEffectListBox> lists;
    juce::ComponentAnimator animator;
    juce::Array<juce::Rectangle<int>> lastBounds;
    Clock clock { [] { return juce::Time::getMillisecondCounter(); } };

    JUCE_DECLARE_NON_COPYABLE (FolderContainer)
};

#pragma once

#include "library/database/VendrilSampleLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FolderContainer;
class HoverEffectListBox;

/** True when the item is a soundbank sample whose soundbank is known (held by the item, else
    looked up in the library by its id) and whose archive file is on disk. */
bool isSampleUsable (VendrilLibraryItem& item, VendrilSampleLibrary* library);

/** The rows of one column: the children of one library item, which the model holds counted for
    its whole life, so that a soundbank removed or reloaded while it is shown leaves the rows
    valid. Every row query goes to the item; the model copies no children. Message thread. */
class LibraryItemListBoxModel : public juce::ListBoxModel
{
public:
    LibraryItemListBoxModel (FolderContainer& owner, VendrilLibraryItem::Ptr columnItem);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected) override;

    /** Hands the item of the row to the container and notes the time of the change. */
    void selectedRowsChanged (int lastRowSelected) override;

    /** Paints one row (also for the hover tooltip, which shows a clipped row in full). */
    virtual void paintItem (int row, juce::Graphics& g, int width, int height, bool isSelected, bool isTooltip);

    /** Child `row` of the column's item; null outside the range. */
    virtual VendrilLibraryItem::Ptr getItem (int row);

    virtual juce::Colour getSelectedRowColour() const;
    virtual juce::Colour getHeaderColour() const;
    virtual juce::Colour getTextColour() const;

    /** The width a row needs to show the item's name (up to ".wav") and its icon. */
    int getItemWidth (VendrilLibraryItem& rowItem) const;

    const VendrilLibraryItem::Ptr& getColumnItem() const noexcept { return item; }
    HoverEffectListBox* getListBox() const noexcept { return listBox; }
    void setListBox (HoverEffectListBox* list) noexcept { listBox = list; }

    /** The container's clock reading at the last selection change. */
    juce::uint32 getSelectionTime() const noexcept { return selectionTime; }

protected:
    FolderContainer& container;

private:
    VendrilLibraryItem::Ptr item;
    HoverEffectListBox* listBox = nullptr;
    juce::uint32 selectionTime = 0;

    JUCE_DECLARE_NON_COPYABLE (LibraryItemListBoxModel)
};

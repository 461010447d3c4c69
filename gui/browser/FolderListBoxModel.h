#pragma once

#include "gui/browser/columns/LibraryItemListBoxModel.h"

class BrowserFolderContainer;

/** A column of the library browser: a click on a sample's play icon switches prelisten, and
    dragging rows describes their usable samples for the keys. */
class FolderListBoxModel final : public LibraryItemListBoxModel
{
public:
    /** A second click on the only selected row hands it over again once this much time has
        passed since the selection changed; sooner, it is the selecting click's twin. */
    static constexpr juce::uint32 reclickMilliseconds = 100;

    /** A dragged folder describes at most its first this many children: one for each of the 72
        keys and one more, which the keys ignore. */
    static constexpr int maxFolderDragChildren = 73;

    FolderListBoxModel (BrowserFolderContainer& owner, VendrilLibraryItem::Ptr columnItem);

    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    /** The URLs of the usable samples among the rows, joined by "|"; empty (no drag) when none is. */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

private:
    BrowserFolderContainer& browser;
    int lastClickedRow = -1;
};

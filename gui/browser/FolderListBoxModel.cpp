/*
 * Handles the mouse on one browser column: clicks on its rows and the text a drag of them carries.
 * A click on a sample's play icon switches prelisten through the area that the owning container
 * finds, and a drag yields the URLs of usable samples joined by "|", or an empty string without
 * any.
 */
#include "gui/browser/FolderListBoxModel.h"

#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserPrelistenArea.h"

FolderListBoxModel::FolderListBoxModel (BrowserFolderContainer& owner, VendrilLibraryItem::Ptr columnItem)
    : LibraryItemListBoxModel (owner, std::move (columnItem)), browser (owner)
{
}

void FolderListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    auto* list = getListBox();
    // Clicking the only selected row again changes no selection, so the handler is called by hand.
    // The elapsed time tells such a click from the one that made the selection.
    if (list->getNumSelectedRows() == 1 && list->getSelectedRow() == row && browser.now() - getSelectionTime() > reclickMilliseconds)
        selectedRowsChanged (row);

    // The play icon sits at the right end of the row; with a scroll bar beside it the zone grows
    // by the bar's width, about one row height.
    const auto rowHeight = list->getRowHeight();
    // With rows 20 high in a list 200 wide, the zone covers x above 180, or above 160 with a
    // scroll bar.
    const auto zone = rowHeight + (list->getNumRowsOnScreen() < getNumRows() ? rowHeight : 0);
    const auto rowItem = getItem (row);
    if (rowItem != nullptr && rowItem->isLeaf() && list->getWidth() - event.getEventRelativeTo (list).x < zone)
    {
        // Only a second click on the row that is playing stops it; a click on another row keeps
        // prelisten on. lastClickedRow must therefore be updated after this test.
        if (auto* area = browser.findPrelistenArea())
            area->setPlaying (! (area->isPlaying() && lastClickedRow == row));
        list->repaint();
    }

    lastClickedRow = row;
}

juce::var FolderListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::StringArray urls;
    const auto addIfUsable = [&] (VendrilLibraryItem* candidate) {
        if (candidate != nullptr && candidate->isLeaf() && isSampleUsable (*candidate, browser.getLibrary()))
            urls.add (candidate->getUrl());
    };

    if (rows.size() == 1)
    {
        const auto rowItem = getItem (rows[0]);
        if (rowItem != nullptr && ! rowItem->isLeaf() && rowItem->containsSamples())
        {
            auto& children = rowItem->getChildren();
            // The limit counts the children looked at, not the URLs added; subfolders are skipped
            // because they are not leaves.
            for (int i = 0; i < juce::jmin (children.size(), maxFolderDragChildren); ++i)
                addIfUsable (children.getObjectPointer (i));
        }
        else
        {
            addIfUsable (rowItem.get());
        }
    }
    else
    {
        for (int i = 0; i < rows.size(); ++i)
            addIfUsable (getItem (rows[i]).get());
    }

    return urls.joinIntoString ("|");
}

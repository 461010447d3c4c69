/*
 * Drives the browser's folder columns and keeps them in step with the prelisten area. Selecting a
 * row records its URL in selectedUrls, and openItem later uses the first recorded URL to reopen
 * the columns at that place. revealSample relies on this: it records the wanted sample first and
 * then calls openItem. The busy flag separates columns opened by code from selections that should
 * reach the prelisten area.
 */
#include "gui/browser/BrowserFolderContainer.h"

#include "gui/api/ScreenShell.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/FolderListBoxModel.h"

// The item passed in is only a fallback: it is shown when nothing is selected or the library finds
// no folder to reveal for the first selected URL.
void BrowserFolderContainer::openItem (VendrilLibraryItem::Ptr item)
{
    busy = true;

    VendrilLibraryItem::Ptr revealFolder;
    if (! selectedUrls.isEmpty() && getLibrary() != nullptr)
    {
        const auto id = selectedIds.isEmpty() ? juce::int64 (0) : selectedIds.getFirst();
        revealFolder = getLibrary()->findRevealItem (selectedUrls[0], id);
        if (revealFolder != nullptr)
        {
            VendrilLibraryItem::Ptr sample;
            // Id 0 means that no id was recorded, so no child is looked for and the folder opens
            // without a sample.
            if (id != 0)
            {
                for (auto* child : revealFolder->getChildren())
                {
                    if (child->getId() == id)
                    {
                        sample = child;
                        break;
                    }
                }
            }
            openPath (revealFolder, sample);
        }
    }

    if (revealFolder == nullptr)
        showItem (item, nullptr);

    if (auto* last = getLastList())
        last->grabKeyboardFocus();

    busy = false;

    // When all rows fit, the first list is scrolled back to the top.
    if (auto* first = getFirstList(); first != nullptr && first->getNumRowsOnScreen() >= first->getItemModel().getNumRows())
        first->setVerticalPosition (0.0);
}

void BrowserFolderContainer::itemSelected (VendrilLibraryItem::Ptr item, LibraryItemListBoxModel& model, const juce::SparseSet<int>& rows)
{
    // While openItem runs, area stays null, so selections are still recorded but leave the
    // prelisten area untouched.
    auto* area = busy ? nullptr : findPrelistenArea();

    if (item->isLeaf())
    {
        juce::StringArray urls;
        juce::Array<juce::int64> ids;
        for (int i = 0; i < rows.size(); ++i)
        {
            // URL and id are added together, so both arrays share an index; rows without an item
            // are skipped.
            if (auto rowItem = model.getItem (rows[i]))
            {
                urls.add (rowItem->getUrl());
                ids.add (rowItem->getId());
            }
        }
        selectedUrls = urls;
        selectedIds = ids;
        if (area != nullptr)
            area->setSelection (urls, ids);
        return;
    }

    if (area != nullptr)
        area->setSelection ({}, {});

    showItem (item, nullptr);

    // Folders are recorded by URL alone. With selectedIds empty, a later openItem works with id 0.
    selectedUrls.clear();
    selectedIds.clear();
    for (int i = 0; i < rows.size(); ++i)
        if (auto rowItem = model.getItem (rows[i]))
            selectedUrls.add (rowItem->getUrl());
}

VendrilLibraryItem::Ptr BrowserFolderContainer::getRootItem()
{
    return getLibrary() != nullptr ? getLibrary()->getRootItem() : nullptr;
}

int BrowserFolderContainer::getRowHeightFor (int, int width) const
{
    return rowHeightForWidth (width);
}

int BrowserFolderContainer::getHeaderHeightFor (int, int, int rowHeightForSize) const
{
    return rowHeightForSize;
}

std::unique_ptr<LibraryItemListBoxModel> BrowserFolderContainer::createListModel (VendrilLibraryItem::Ptr item)
{
    return std::make_unique<FolderListBoxModel> (*this, item);
}

bool BrowserFolderContainer::isPrelistening (const juce::String& url) const
{
    const auto* area = findPrelistenArea();
    // With several samples selected, no row counts as prelistening, even while the area plays.
    return area != nullptr && area->isPlaying() && area->getSelectedUrls().size() == 1 && area->getSelectedUrls()[0] == url;
}

void BrowserFolderContainer::revealSample (const juce::String& url)
{
    if (shell != nullptr && ! shell->isBrowserScreenShown())
        shell->showBrowserScreen();

    auto* sampleLibrary = getLibrary();
    if (sampleLibrary == nullptr)
        return;

    auto item = sampleLibrary->findItemByUrl (url);
    if (item == nullptr)
    {
        // A miss is retried once, with all filters cleared and the columns reopened; after a
        // second miss the method gives up on the URL.
        sampleLibrary->getFilterOptions().clearAllFilters();
        openItem (getRootItem());
        item = sampleLibrary->findItemByUrl (url);
        if (item == nullptr)
        {
            openItem (getRootItem());
            return;
        }
    }

    if (item->isLeaf())
    {
        // The selection must be set before openItem, which would otherwise reveal the previous one
        // or just show the root.
        selectedUrls = juce::StringArray (item->getUrl());
        selectedIds = juce::Array<juce::int64> (item->getId());
        openItem (getRootItem());
        // openItem kept selections from the prelisten area, so the sample is handed over here.
        if (auto* area = findPrelistenArea())
            area->selectSingleSample (item->getUrl(), item->getId());
    }
    else
    {
        // Dropping the old selection keeps a later openItem from jumping back to it.
        selectedUrls.clear();
        selectedIds.clear();
        openPath (item, nullptr);
    }
}

// Null when the container sits in no browser screen, so callers check the result.
BrowserPrelistenArea* BrowserFolderContainer::findPrelistenArea() const
{
    auto* screen = findParentBrowserScreen (this);
    return screen != nullptr ? &screen->getPrelistenArea() : nullptr;
}

#pragma once

#include "gui/browser/columns/FolderContainer.h"

class BrowserPrelistenArea;
class ScreenShell;

/** The library's column browser: its columns walk the filtered item tree from the library's
    root. Selected samples go to the prelisten area of the enclosing browser screen, and the
    selection of the last sample column is remembered, so that a rebuild of the tree (a change of
    filters) opens the columns along the path to it again. Message thread. */
class BrowserFolderContainer final : public FolderContainer
{
public:
    /** The shell (null: none) shows the browser screen for revealSample. */
    explicit BrowserFolderContainer (ScreenShell* screenShell = nullptr) : shell (screenShell) {}

    /** Rebuilds the columns: along the path to the remembered sample when the library still
        shows it, else the item alone. */
    void openItem (VendrilLibraryItem::Ptr item) override;

    /** Samples go to the prelisten area; a folder opens the next column. */
    void itemSelected (VendrilLibraryItem::Ptr item, LibraryItemListBoxModel& model, const juce::SparseSet<int>& rows) override;

    VendrilLibraryItem::Ptr getRootItem() override;
    int getRowHeightFor (int height, int width) const override;
    int getHeaderHeightFor (int height, int width, int rowHeightForSize) const override;
    std::unique_ptr<LibraryItemListBoxModel> createListModel (VendrilLibraryItem::Ptr item) override;
    bool isPrelistening (const juce::String& url) const override;

    /** Shows the shell's browser screen and selects the sample (or opens the folder) with this URL,
        clearing the filters when they hide it. */
    void revealSample (const juce::String& url);

    /** The prelisten area of the enclosing browser screen, or null. */
    BrowserPrelistenArea* findPrelistenArea() const;

private:
    ScreenShell* const shell;
};

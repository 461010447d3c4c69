#pragma once

#include "gui/browser/columns/FolderContainer.h"
#include "gui/look/dialogs/DialogService.h"
#include "player/instance/VendrilPlayerInstance.h"

class ScreenShell;

/** The userbank browser: columns over the library's userbank tree (folders, userbanks and their
    user samples), without headers. Its right-click menu creates, renames and deletes folders,
    stores the keyboard as a new userbank or over an existing one, deletes userbanks and shows a
    user sample's source in the shell's library browser. Names are asked for through the dialog service;
    a name the library refuses (empty, or a sibling's) is shown with the library's reason.
    Message thread. */
class UserbankFolderContainer final : public FolderContainer
{
public:
    enum MenuIds
    {
        createFolderId = 100,
        renameFolderId = 101,
        deleteFolderId = 102,
        createUserbankId = 103,
        updateUserbankId = 104,
        deleteUserbankId = 105,
        showInBrowserId = 106
    };

    /** The shell (null: none) shows a user sample's source in the library browser. */
    explicit UserbankFolderContainer (ScreenShell* screenShell = nullptr) : shell (screenShell) {}

    /** The instance whose engine the userbanks store and load, and the service that asks. Both
        must outlive the container. */
    void connectUserbanks (VendrilPlayerInstance& instance, DialogService& dialogs);

    /** The menu for a right click in the column of columnItem on clickedItem (null outside the
        rows): entries for the clicked row's kind, then for the column's folder; the entries that
        store the keyboard only while a key holds a sample. */
    static juce::PopupMenu buildItemMenu (VendrilLibraryItem* columnItem, VendrilLibraryItem* clickedItem, bool keysLoaded);

    void openItem (VendrilLibraryItem::Ptr item) override;

    /** A folder or userbank opens its column; a user sample does nothing. */
    void itemSelected (VendrilLibraryItem::Ptr item, LibraryItemListBoxModel& model, const juce::SparseSet<int>& rows) override;

    VendrilLibraryItem::Ptr getRootItem() override;
    int getRowHeightFor (int height, int width) const override;
    int getHeaderHeightFor (int height, int width, int rowHeightForSize) const override;
    std::unique_ptr<LibraryItemListBoxModel> createListModel (VendrilLibraryItem::Ptr item) override;
    bool isPrelistening (const juce::String& url) const override;

    /** Shows the menu through the dialog service and runs the chosen entry. */
    void itemMenuRequested (VendrilLibraryItem::Ptr columnItem, VendrilLibraryItem::Ptr clickedItem) override;

    /** Runs a menu entry: its question, then the library operation. */
    void itemMenuChosen (int id, VendrilLibraryItem::Ptr columnItem, VendrilLibraryItem::Ptr clickedItem);

private:
    /** Shows a refusal, then reads every column's rows again. */
    void finish (const juce::String& title, const juce::String& error);

    /** Stores the keyboard's prepared samples in the render cache after it became a userbank. */
    void finishStoringKeyboard (const juce::String& title, const juce::String& error);

    void askName (const juce::String& title, const juce::String& message, const juce::String& field, const juce::String& initial,
                  std::function<juce::String (const juce::String&)> apply, bool storesKeyboard);
    void askSure (const juce::String& title, const juce::String& message, std::function<juce::String()> apply, bool storesKeyboard,
                  VendrilLibraryItem::Ptr columnToShow);

    /** Runs a userbank write through the library (which waits behind a window while another
        program writes), then shows the column and finishes. */
    void runWrite (const juce::String& title, std::function<juce::String()> apply, bool storesKeyboard,
                   VendrilLibraryItem::Ptr columnToShow);

    ScreenShell* const shell;
    VendrilPlayerInstance* instance = nullptr;
    DialogService* dialogs = nullptr;
    bool menuShowing = false;
};

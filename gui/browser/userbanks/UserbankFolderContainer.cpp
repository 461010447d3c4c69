/*
 * Browses the userbank tree in columns and offers a context menu that creates, renames, updates
 * and deletes folders and userbanks. An entry that writes goes from itemMenuChosen to a question
 * for a name or a confirmation, then through runWrite to the library database and back to finish.
 * Dialogs and writes answer through callbacks, so these hold a safe pointer to the container and
 * counted pointers to the items. A write reports with a string: empty for success, otherwise the
 * error to show. connectUserbanks must have run before a menu can open.
 */
#include "gui/browser/userbanks/UserbankFolderContainer.h"

#include "gui/api/ScreenShell.h"
#include "gui/browser/userbanks/UserbankListBoxModel.h"
#include "library/items/UserbankSample.h"

void UserbankFolderContainer::connectUserbanks (VendrilPlayerInstance& playerInstance, DialogService& dialogService)
{
    instance = &playerInstance;
    dialogs = &dialogService;
}

// The clicked item decides what can be done to it, the column what can be created in it. With no
// clicked item (null), a folder's column offers the create entries alone; an empty folder clicked
// there, with keys loaded, gives Rename Folder, Delete Folder, Create Userbank and Create Folder.
juce::PopupMenu UserbankFolderContainer::buildItemMenu (VendrilLibraryItem* columnItem, VendrilLibraryItem* clickedItem, bool keysLoaded)
{
    // 0 stands for no item and must differ from the types tested below, since the folder test goes
    // on to dereference clickedItem.
    const auto kind = clickedItem != nullptr ? clickedItem->getItemType() : 0;
    const bool inFolder = columnItem != nullptr && columnItem->getItemType() == userbankFolderItem;

    juce::PopupMenu menu;
    if (kind == userbankFolderItem)
        menu.addItem (renameFolderId, "Rename Folder");
    if (kind == userbankFolderItem && clickedItem->getChildren().isEmpty())
        menu.addItem (deleteFolderId, "Delete Folder");
    if (kind == userbankItem && keysLoaded)
        menu.addItem (updateUserbankId, "Update Userbank");
    if (kind == userbankItem)
        menu.addItem (deleteUserbankId, "Delete Userbank");
    if (inFolder && keysLoaded)
        menu.addItem (createUserbankId, "Create Userbank");
    if (inFolder)
        menu.addItem (createFolderId, "Create Folder");
    if (kind == userbankSampleItem)
        menu.addItem (showInBrowserId, "Show in Browser");
    return menu;
}

void UserbankFolderContainer::openItem (VendrilLibraryItem::Ptr item)
{
    busy = true;
    showItem (item, nullptr);
    // A component can take the focus only while it is on screen, and this panel may be hidden.
    if (auto* last = getLastList(); last != nullptr && last->isShowing())
        last->grabKeyboardFocus();
    busy = false;

    // When the rows fit the first list completely, it is put back to the top, so that no rows stay
    // scrolled out of view.
    if (auto* first = getFirstList(); first != nullptr && first->getNumRowsOnScreen() >= first->getItemModel().getNumRows())
        first->scrollToEnsureRowIsOnscreen (0);
}

void UserbankFolderContainer::itemSelected (VendrilLibraryItem::Ptr item, LibraryItemListBoxModel&, const juce::SparseSet<int>&)
{
    // A leaf has no children to fill a column with, so the columns stay as they are.
    if (item != nullptr && ! item->isLeaf())
        showItem (item, nullptr);
}

VendrilLibraryItem::Ptr UserbankFolderContainer::getRootItem()
{
    return getLibrary() != nullptr ? VendrilLibraryItem::Ptr (getLibrary()->getUserbankRoot().get()) : nullptr;
}

int UserbankFolderContainer::getRowHeightFor (int, int width) const
{
    // The height plays no part; BrowserUserbankArea uses the same value as the size of its title
    // font.
    return rowHeightForWidth (width);
}

int UserbankFolderContainer::getHeaderHeightFor (int, int, int) const
{
    return 0;
}

std::unique_ptr<LibraryItemListBoxModel> UserbankFolderContainer::createListModel (VendrilLibraryItem::Ptr item)
{
    return std::make_unique<UserbankListBoxModel> (*this, item);
}

bool UserbankFolderContainer::isPrelistening (const juce::String&) const
{
    return false;
}

void UserbankFolderContainer::itemMenuRequested (VendrilLibraryItem::Ptr columnItem, VendrilLibraryItem::Ptr clickedItem)
{
    // connectUserbanks sets both pointers, so a non-null dialogs also vouches for instance. One
    // menu at a time: a second request while one is open is dropped.
    if (dialogs == nullptr || menuShowing)
        return;

    const auto menu = buildItemMenu (columnItem.get(), clickedItem.get(), instance->getEngine().countLoadedLoops() > 0);
    if (menu.getNumItems() == 0)
        return;

    // Set before the call, so that a callback that came at once would still leave it cleared.
    menuShowing = true;
    dialogs->showMenu (menu, juce::PopupMenu::Options(), [container = juce::Component::SafePointer<UserbankFolderContainer> (this), columnItem, clickedItem] (int id) {
        if (container == nullptr)
            return;

        // Cleared for a dismissed menu (0) too, or no further menu would open.
        container->menuShowing = false;
        if (id > 0)
            container->itemMenuChosen (id, columnItem, clickedItem);
    });
}

void UserbankFolderContainer::itemMenuChosen (int id, VendrilLibraryItem::Ptr columnItem, VendrilLibraryItem::Ptr clickedItem)
{
    // A null item or one of another type gives null here, and the cases below then do nothing.
    auto* columnFolder = dynamic_cast<UserbankFolder*> (columnItem.get());
    auto* clickedFolder = dynamic_cast<UserbankFolder*> (clickedItem.get());
    auto* clickedUserbank = dynamic_cast<Userbank*> (clickedItem.get());
    auto& engine = instance->getEngine();
    // The items stay alive with the callbacks: the lambdas hold them counted.
    const UserbankFolder::Ptr folderHeld (columnFolder != nullptr ? columnFolder : clickedFolder);
    // clickedFolder and clickedUserbank are raw pointers to this item. The lambdas capture
    // clickedHeld beside them, though their bodies don't use it, because it keeps the pointers
    // valid until the write is done.
    const VendrilLibraryItem::Ptr clickedHeld (clickedItem);

    switch (id)
    {
        case createFolderId:
            if (columnFolder != nullptr)
                askName (
                    "Create Folder", "Please enter a name for your new folder", "folderName", {},
                    [folderHeld] (const juce::String& name) { return folderHeld->createFolder (name); }, false);
            break;
        case renameFolderId:
            if (clickedFolder != nullptr)
                askName (
                    "Rename Folder", {}, "folderName", clickedFolder->getName(),
                    [clickedHeld, clickedFolder] (const juce::String& name) { return clickedFolder->renameFolder (name); }, false);
            break;
        case deleteFolderId:
            // columnItem goes along because a deletion may leave columns open on what it removed;
            // the update below passes null.
            if (clickedFolder != nullptr)
                askSure (
                    "Delete Folder", "Do you really want to delete the folder '" + clickedFolder->getName() + "'? This can not be undone.",
                    [clickedHeld, clickedFolder] { return clickedFolder->deleteFolder(); }, false, columnItem);
            break;
        case createUserbankId:
            // The engine is captured by reference and has to live until the write has run.
            if (columnFolder != nullptr)
                askName (
                    "Save As Userbank", "Please enter the name for the new userbank that will contain the current content of the keyboard.",
                    "userbankName", {}, [folderHeld, &engine] (const juce::String& name) { return folderHeld->createUserbank (name, engine.getDispatcher()); }, true);
            break;
        case updateUserbankId:
            if (clickedUserbank != nullptr)
                askSure (
                    "Update Userbank",
                    "Do you really want to overwrite the userbank '" + clickedUserbank->getName() + "' with the current content of they keyboard?",
                    [clickedHeld, clickedUserbank, &engine] { return clickedUserbank->updateState (engine.getDispatcher()); }, true, nullptr);
            break;
        case deleteUserbankId:
            if (clickedUserbank != nullptr)
                askSure (
                    "Delete Userbank", "Do you really want to permanently delete the userbank '" + clickedUserbank->getName() + "'?",
                    [clickedHeld, clickedUserbank] { return clickedUserbank->deleteUserbank(); }, false, columnItem);
            break;
        case showInBrowserId:
            if (auto* userSample = dynamic_cast<UserbankSample*> (clickedItem.get()))
                if (shell != nullptr)
                    shell->revealSample (userSample->getSampleUrl());
            break;
        default:
            break;
    }
}

void UserbankFolderContainer::askName (const juce::String& title, const juce::String& message, const juce::String& field,
                                       const juce::String& initial, std::function<juce::String (const juce::String&)> apply, bool storesKeyboard)
{
    // The text goes to apply unchanged, even when empty, and apply's answer says whether the name
    // was accepted.
    dialogs->askText (title, message, field, initial,
                      [container = juce::Component::SafePointer<UserbankFolderContainer> (this), title, apply, storesKeyboard] (bool ok, const juce::String& text) {
                          if (container != nullptr && ok)
                              container->runWrite (
                                  title, [apply, text] { return apply (text); }, storesKeyboard, nullptr);
                      });
}

void UserbankFolderContainer::askSure (const juce::String& title, const juce::String& message, std::function<juce::String()> apply,
                                       bool storesKeyboard, VendrilLibraryItem::Ptr columnToShow)
{
    dialogs->askOkCancel (juce::MessageBoxIconType::QuestionIcon, title, message, "Ok", "Cancel",
                          [container = juce::Component::SafePointer<UserbankFolderContainer> (this), title, apply, storesKeyboard, columnToShow] (bool ok) {
                              if (container != nullptr && ok)
                                  container->runWrite (title, apply, storesKeyboard, columnToShow);
                          });
}

void UserbankFolderContainer::runWrite (const juce::String& title, std::function<juce::String()> apply, bool storesKeyboard,
                                        VendrilLibraryItem::Ptr columnToShow)
{
    // While another program imports, the write waits behind a window that says so.
    instance->getLibraryDatabase().runWrite (
        title, std::move (apply),
        [container = juce::Component::SafePointer<UserbankFolderContainer> (this), title, storesKeyboard, columnToShow] (const juce::String& error) {
            if (container == nullptr)
                return;

            // The columns right of the changed one may show what is gone.
            if (columnToShow != nullptr)
                container->showItem (columnToShow, nullptr);
            // True where a userbank was created or updated from the keyboard's content.
            if (storesKeyboard)
                container->finishStoringKeyboard (title, error);
            else
                container->finish (title, error);
        });
}

void UserbankFolderContainer::finishStoringKeyboard (const juce::String& title, const juce::String& error)
{
    // The samples are saved to the cache only once the userbank was stored; after an error this is
    // left out.
    if (error.isEmpty())
        instance->getEngine().getSampleManager().saveAllToCache();
    finish (title, error);
}

void UserbankFolderContainer::finish (const juce::String& title, const juce::String& error)
{
    if (error.isNotEmpty())
        dialogs->showMessage (juce::MessageBoxIconType::WarningIcon, title, error);

    // updateContent makes each list read its number of rows again, which a repaint alone would not
    // do; this happens after an error as well.
    for (int i = 0; i < getNumColumns(); ++i)
    {
        getList (i)->updateContent();
        getList (i)->repaint();
    }
}

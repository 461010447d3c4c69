/*
 * Builds the menus of the menu bar on request from the connected instance. Before connect the
 * three names are already there, but each menu is empty and a selected item does nothing.
 */
#include "player/instance/MainMenuModel.h"

juce::PopupMenu MainMenuModel::makeCommandMenu (juce::ApplicationCommandManager& commands, std::initializer_list<juce::CommandID> ids)
{
    juce::PopupMenu menu;
    for (const auto id : ids)
        menu.addCommandItem (&commands, id);
    return menu;
}

void MainMenuModel::connect (VendrilPlayerInstance& playerInstance)
{
    instance = &playerInstance;
    setApplicationCommandManagerToWatch (&instance->getCommandManager());
}

juce::StringArray MainMenuModel::getMenuBarNames()
{
    return { "Vendril", "Edit", "Help" };
}

juce::PopupMenu MainMenuModel::getMenuForIndex (int, const juce::String& menuName)
{
    if (instance == nullptr)
        return {};

    auto& commands = instance->getCommandManager();

    // Menus are matched by name, not by index, so these strings must equal those of
    // getMenuBarNames; a name changed in one place only would fall through to the empty menu at
    // the end.
    if (menuName == "Vendril")
        return makeCommandMenu (commands, { setupWindow, demoSoundbanks, soundbankShop, aboutBox });

    if (menuName == "Edit")
        return instance->getGuiHolder().buildKeyContextMenu (commands);

    if (menuName == "Help")
        return makeCommandMenu (commands, { introduction, onlineManual, videoTutorials });

    return {};
}

void MainMenuModel::menuItemSelected (int menuItemID, int)
{
    // Command items are performed by the command manager; everything else is a colour tag.
    if (instance != nullptr)
        instance->getGuiHolder().applyColourTag (menuItemID);
}

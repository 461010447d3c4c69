#include "player/instance/MainMenuModel.h"

namespace
{
juce::PopupMenu commandMenu (juce::ApplicationCommandManager& commands, std::initializer_list<int> ids)
{
    juce::PopupMenu menu;
    for (const auto id : ids)
        menu.addCommandItem (&commands, id);
    return menu;
}
} // namespace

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

    if (menuName == "Vendril")
        return commandMenu (commands, { setupWindow, demoSoundbanks, soundbankShop, aboutBox });

    if (menuName == "Edit")
        return instance->getGuiHolder().buildKeyContextMenu (commands);

    if (menuName == "Help")
        return commandMenu (commands, { introduction, onlineManual, videoTutorials });

    return {};
}

void MainMenuModel::menuItemSelected (int menuItemID, int)
{
    // Command items are performed by the command manager; everything else is a colour tag.
    if (instance != nullptr)
        instance->getGuiHolder().applyColourTag (menuItemID);
}

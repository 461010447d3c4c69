#pragma once

#include "player/instance/VendrilPlayerInstance.h"

/** The editor's menu bar: "Vendril" and "Help" list main commands by id, as items of the
    instance's command manager with the commands' own texts; "Edit" is the GUI holder's context
    menu of the selected keys, and its items go to the holder's colour tags. The bar follows the
    command manager. Empty until connected. Message thread. */
class MainMenuModel final : public juce::MenuBarModel
{
public:
    /** Main command ids of the menus. */
    enum CommandId
    {
        setupWindow = 20006,
        demoSoundbanks = 20008,
        soundbankShop = 20009,
        onlineManual = 20010,
        videoTutorials = 20011,
        aboutBox = 20012,
        introduction = 20013
    };

    MainMenuModel() = default;

    /** Keeps the instance and watches its command manager. */
    void connect (VendrilPlayerInstance& playerInstance);

    /** A menu of the command items, in order, each with its command's text and enabled state. */
    static juce::PopupMenu makeCommandMenu (juce::ApplicationCommandManager& commands, std::initializer_list<juce::CommandID> ids);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    VendrilPlayerInstance* instance = nullptr;
};

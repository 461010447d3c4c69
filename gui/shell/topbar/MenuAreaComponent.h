#pragma once

#include "player/instance/MainMenuModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The menu bar of the main component ("Vendril", "Edit", "Help") on black, with 100 pixels
    left free at its right end. Its menus open without blocking: each is shown asynchronously and
    its choice handled when it closes. Empty until connected. Message thread. */
class MenuAreaComponent final : public juce::Component
{
public:
    MenuAreaComponent();

    /** The menus follow the instance's command manager and key menu from now on. */
    void connect (VendrilPlayerInstance& instance);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // Declared first so that it outlives the bar that shows it.
    MainMenuModel model;
    juce::MenuBarComponent menuBar { &model };

    JUCE_DECLARE_NON_COPYABLE (MenuAreaComponent)
};

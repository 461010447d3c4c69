#pragma once

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "library/database/ProgressTaskRunner.h"
#include "player/userbank/UserbankWarnings.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VendrilEngine;
class VendrilPlayerInstance;

/** What the player asks of the GUI holder: the main component that every editor window shows, the
    screens the processor binds to the engine's paths, the key context menu of the main menu, and
    the colour tags of its items. The screens implement it; the player never depends on them.

    The holder makes the main component and keeps it for every editor window, but never deletes
    it: whoever owns the holder takes the component over and deletes it (the processor, after the
    holder is gone). Message thread only. */
class VendrilPlayerGUI
{
public:
    /** The first colour-tag item id of the key context menu; item 10100 + k is colour tag k. */
    static constexpr int firstColourTagItemId = 10100;

    virtual ~VendrilPlayerGUI() = default;

    /** The main component; never null, not owned by the holder. */
    virtual juce::Component* getMainComponent() const = 0;

    /** The browser screen and the loop view screen of the main component, or null. */
    virtual juce::Component* getBrowserScreen() const = 0;
    virtual juce::Component* getSpoolviewScreen() const = 0;

    /** The context menu of the selected keys, shown as the main menu's "Edit" menu. */
    virtual juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager& commands) = 0;

    /** Tags every selected key with the colour of the item (ids from firstColourTagItemId). */
    virtual void applyColourTag (int menuItemId) = 0;

    /** The connector that binds the screens of this instance to the engine's paths; the plain
        framework connector unless the screens bring their own. */
    virtual juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector>
    makeComponentConnector (VendrilPlayerInstance& instance);

    /** Where the library's long operations run: the windowless runner unless the screens show
        progress windows. Lives as long as the holder. */
    virtual ProgressTaskRunner& getProgressTaskRunner() { return windowlessRunner; }

    /** Where the userbank actions report failures: message boxes unless the screens show them in
        their own dialogs. */
    virtual UserbankWarnings& getUserbankWarnings() { return UserbankWarnings::alertBoxes(); }

    /** Makes the key the only selected one; without a keyboard, the key the engine edits. */
    virtual void selectSingleKey (VendrilEngine& engine, int key);

    /** After the program's first start: offers the introduction. Without screens, nothing. */
    virtual void offerIntroduction (juce::ApplicationCommandManager&, bool /*standalone*/) {}

private:
    ProgressTaskRunner windowlessRunner;
};

/** The holder used until the screens exist: an empty main component at the start-up width of the
    setting "guiWidthOnStartup" and the height of the main component's aspect ratio (3 : 4), no
    screens, an empty key menu and no colour tags. */
class PlainPlayerGUI final : public VendrilPlayerGUI
{
public:
    /** Width / height of the main component (525 × 700). */
    static constexpr double aspectRatio = 0.75;

    PlainPlayerGUI();

    juce::Component* getMainComponent() const override { return mainComponent; }
    juce::Component* getBrowserScreen() const override { return nullptr; }
    juce::Component* getSpoolviewScreen() const override { return nullptr; }
    juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager&) override { return {}; }
    void applyColourTag (int) override {}

private:
    juce::Component* const mainComponent;
};

/*
 * Tests the setup dialog twice over: once with a scripted dialog service, to see which tabs it
 * gets and which one it opens on, and once as a real window, to see how the preferences page and
 * the stored settings follow each other. The controls and the tests share the settings object from
 * VendrilSettings::getInstance(): a test changes one side, pumps messages and reads the other. The
 * home folder and the first-start key must be in place before a product is created. The last tests
 * check that nothing stays bound once the window or the whole product has gone.
 */
#include "gui/shell/setup/SetupDialogComponent.h"

#include "gui/look/Palette.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::clickThroughPeer;
using vendril::test::dragThroughPeer;
using vendril::test::InProcessProduct;
using vendril::test::keepScreenshot;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::ScopedHome;
using vendril::test::ScriptedDialogService;

// Stores the first-start key, so that a product created afterwards finds it already set. It
// returns a value only so that a member initialiser can call it: in SetupWindow this places the
// call after `home` and before `product`.
bool recordEarlierStart()
{
    VendrilSettings::getInstance()->getPropertiesFile().setValue (VendrilPlayerInstance::firstStartKey, true);
    return true;
}

juce::StringArray tabNames (juce::TabbedComponent& tabs)
{
    return tabs.getTabNames();
}

// The plug-in's window has the soundbank and preference tabs and opens on the first for both
// setup commands; the Standalone adds "Audio", which the audio command opens on.
TEST (SetupTabs, FollowTheDeviceManagerAndTheCommand)
{
    ScopedHome home;
    recordEarlierStart();
    // The products get this object's address, so it is declared outside the loop and outlives each
    // of them.
    juce::AudioDeviceManager devices;

    for (const bool standalone : { false, true })
    {
        // An empty source gives the plug-in's set of tabs, a source that returns `devices` the
        // Standalone's.
        InProcessProduct product ([] { return std::make_unique<ScriptedDialogService>(); },
                                  standalone ? VendrilEditorFactory::DeviceManagerSource ([&devices] { return &devices; }) : nullptr);
        product.openEditor (false);
        auto& dialogs = dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService());

        for (const int command : { MainApplicationCommandTarget::setup, MainApplicationCommandTarget::setupAudioTab })
        {
            ASSERT_TRUE (product.getEditor()->perform (juce::ApplicationCommandTarget::InvocationInfo (command)));
            // Both commands run on one product, so the newest dialog is taken; the first entry
            // would still be the one from the previous command.
            auto* setup = dynamic_cast<SetupDialogComponent*> (dialogs.getDialogs().back().get());
            ASSERT_NE (setup, nullptr);
            EXPECT_EQ (dialogs.getRequests ("dialog").back().title, "Setup");
            EXPECT_EQ (tabNames (setup->getTabs()).joinIntoString ("|"), standalone ? "Soundbanks|Preferences|Audio" : "Soundbanks|Preferences");
            const bool onAudio = standalone && command == MainApplicationCommandTarget::setupAudioTab;
            EXPECT_EQ (setup->getTabs().getCurrentTabName(), onAudio ? "Audio" : "Soundbanks") << standalone << command;
            EXPECT_EQ (setup->getWidth(), 600);
            EXPECT_EQ (setup->getHeight(), 600);
        }
    }
}

/** The setup window of the plug-in, on screen through the real dialog service. */
class SetupWindow : public ::testing::Test
{
protected:
    SetupWindow()
    {
        product.openEditor();
        product.getEditor()->perform (juce::ApplicationCommandTarget::InvocationInfo (MainApplicationCommandTarget::setup));
        pumpMessagesUntil ([] { return findWindow() != nullptr; });
        window = findWindow();
        setup = dynamic_cast<SetupDialogComponent*> (window->getContentComponent());
        // Tab 1 is "Preferences". It has to be the current one, or its controls would not be on
        // screen for the clicks and drags.
        setup->getTabs().setCurrentTabIndex (1);
        page = &setup->getPreferencesPage();
    }

    // Some tests close the window themselves, so `window` is used only if a window can still be
    // found. The pump lets the closing finish while the product is alive. ClosingUndoesTheBindings
    // leaves real-time stretching on, and the last line switches it off again.
    ~SetupWindow() override
    {
        if (findWindow() != nullptr)
            window->getPeer()->handleUserClosingWindow();
        pumpPendingMessages();
        realtime()->getValue()->setFromBool (false);
    }

    static juce::DialogWindow* findWindow() { return vendril::test::findDialogWindow ("Setup"); }

    /** The page's controls in the order of their rows. */
    juce::Component& control (int index) { return *page->getChildComponent (index); }
    template <typename T>
    T& control (int index)
    {
        // A control of another type at this index throws std::bad_cast, so a changed order of the
        // rows fails here and does not lead to a wrong cast.
        return dynamic_cast<T&> (control (index));
    }

    static hrbControllableAPI::ParameterPtr realtime() { return VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter(); }

    // The values are child indices on the preferences page, so their order must be the order in
    // which the page adds its controls. Note that the level row has its slider before its editor,
    // while the two limit rows have the editor first. numControls comes out as 21 and must stay
    // last.
    enum Controls
    {
        realtimeToggle,
        outputsToggle,
        syncToggle,
        levelLabel,
        levelSlider,
        levelEditor,
        outputLabel,
        outputBox,
        cacheLabel,
        cacheFolder,
        maxSizeLabel,
        maxSizeEditor,
        maxSizeSlider,
        minFreeLabel,
        minFreeEditor,
        minFreeSlider,
        windowSizeLabel,
        windowSizeBox,
        tooltipLabel,
        tooltipSlider,
        tooltipValue,
        numControls
    };

    // The order of these members matters: the home folder comes first, then the key is stored in
    // it, then the product starts. Destruction runs the other way round, so the product is gone
    // before its home.
    ScopedHome home;
    const bool startedBefore = recordEarlierStart();
    InProcessProduct product;
    juce::DialogWindow* window = nullptr;
    SetupDialogComponent* setup = nullptr;
    MiscSetupComponent* page = nullptr;
};

// The page's layout at its width of 600 pixels, with the output row shown.
TEST_F (SetupWindow, PreferencesFollowTheLayoutTable)
{
    // Guards the indices below: one control more or less would shift all that follow it.
    ASSERT_EQ (page->getNumChildComponents(), numControls);
    page->setSize (600, 400);
    // x, y, width and height for each index of Controls; outputBox, for example, is 7 and has {
    // 191, 170, 153, 24 }. Rows that fill the page keep 8 pixels free on both sides: 8 + 584 =
    // 592, and for the cache folder 204 + 388 = 592, of 600.
    const juce::Rectangle<int> expected[] = { { 8, 32, 584, 24 }, { 8, 56, 584, 24 }, { 8, 88, 584, 24 }, { 9, 136, 176, 24 }, { 190, 136, 98, 24 }, { 296, 136, 60, 24 }, { 8, 170, 176, 24 }, { 191, 170, 153, 24 }, { 8, 232, 176, 24 }, { 204, 232, 388, 24 }, { 8, 269, 328, 24 }, { 364, 269, 66, 24 }, { 436, 269, 156, 24 }, { 8, 304, 328, 24 }, { 364, 304, 66, 24 }, { 436, 304, 156, 24 }, { 8, 396, 176, 24 }, { 191, 396, 153, 24 }, { 9, 436, 176, 24 }, { 190, 436, 98, 24 }, { 296, 436, 200, 24 } };
    for (int i = 0; i < numControls; ++i)
        EXPECT_EQ (control (i).getBounds(), expected[i]) << i;
    EXPECT_TRUE (control (outputBox).isVisible());
}

// Real-time stretching switched on by a click: stored, multiple outputs off, the output row gone
// and the rows below it 30 pixels higher; switched off, all comes back.
TEST_F (SetupWindow, RealtimeStretchingHidesTheOutputRowAndMovesTheRowsBelow)
{
    auto& stretching = control<juce::ToggleButton> (realtimeToggle);
    auto& outputs = control<juce::ToggleButton> (outputsToggle);
    // Holds the rows from cacheLabel down, so control i is found at i - cacheLabel: index 8 at 0,
    // index 9 at 1. A row at 232 is expected at 202 while the output row is hidden.
    juce::Array<int> yBefore;
    for (int i = cacheLabel; i < numControls; ++i)
        yBefore.add (control (i).getY());
    // Both starting states are needed, as the test would otherwise prove no change when it later
    // finds the one on and the other off.
    ASSERT_FALSE (stretching.getToggleState());
    ASSERT_TRUE (outputs.getToggleState());

    clickThroughPeer (stretching, stretching.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! control (outputBox).isVisible(); }));
    EXPECT_TRUE (realtime()->getValue()->getAsBool());
    EXPECT_FALSE (outputs.getToggleState());
    EXPECT_FALSE (control (outputLabel).isVisible());
    for (int i = cacheLabel; i < numControls; ++i)
        EXPECT_EQ (control (i).getY(), yBefore[i - cacheLabel] - 30) << i;

    // The file may be written some time after the value changes in memory, so this wait has a
    // limit of its own. The text searched for is the raw XML, with the name before the value.
    const auto file = VendrilSettings::getInstance()->getPropertiesFile().getFile();
    EXPECT_TRUE (pumpMessagesUntil ([&file] { return file.loadFileAsString().contains ("name=\"enableMasterRealtimeStretching\" val=\"true\""); }, 8000))
        << file.loadFileAsString();

    clickThroughPeer (stretching, stretching.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return control (outputBox).isVisible(); }));
    EXPECT_FALSE (realtime()->getValue()->getAsBool());
    EXPECT_TRUE (outputs.getToggleState());
    for (int i = cacheLabel; i < numControls; ++i)
        EXPECT_EQ (control (i).getY(), yBefore[i - cacheLabel]) << i;
}

// A limit typed into its field moves its slider; a drag of the slider writes the field.
TEST_F (SetupWindow, ALimitsFieldAndSliderFollowEachOther)
{
    auto& editor = control<juce::TextEditor> (maxSizeEditor);
    auto& slider = control<juce::Slider> (maxSizeSlider);
    const auto setting = VendrilSettings::getInstance()->getRenderCacheMaxSizeGbParameter();

    // Key presses go to the focused component, so both the window and the field need the focus.
    // With all text selected, the typed digit replaces the old limit and is not added to it.
    window->getPeer()->grabFocus();
    editor.grabKeyboardFocus();
    editor.selectAll();
    auto* peer = window->getPeer();
    // The third argument is the character that a text editor inserts; the key code alone would
    // type nothing.
    peer->handleKeyPress (juce::KeyPress ('6', {}, '6'));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages();

    EXPECT_EQ (setting->getValue()->getAsString(), editor.getText());
    // Only the beginning is compared, as the field may show the number with decimals; the line
    // above already ties the full text to the setting.
    EXPECT_TRUE (editor.getText().startsWith ("6")) << editor.getText();
    EXPECT_NEAR (slider.getValue(), setting->getValue()->getAsDouble(), 1.0e-3);

    const auto textBefore = editor.getText();
    // Starts and ends 5 pixels inside the slider. The value it ends on is not fixed here, only
    // that the field changed and agrees with the setting.
    dragThroughPeer (slider, { 5, slider.getHeight() / 2 }, { slider.getWidth() - 5, slider.getHeight() / 2 });
    pumpPendingMessages();
    EXPECT_NE (editor.getText(), textBefore);
    EXPECT_EQ (editor.getText(), setting->getValue()->getAsString());
}

// Closing the window undoes the bindings: later changes of the settings reach no control of it.
TEST_F (SetupWindow, ClosingUndoesTheBindings)
{
    window->getPeer()->handleUserClosingWindow();
    ASSERT_TRUE (pumpMessagesUntil ([] { return findWindow() == nullptr; }));
    pumpPendingMessages();

    // These three settings belong to a toggle, a field with a slider, and the tooltip slider, so
    // several kinds of binding are tried. `page`, `setup` and `window` point to nothing usable
    // from here on.
    realtime()->getValue()->setFromBool (true);
    VendrilSettings::getInstance()->getRenderCacheMaxSizeGbParameter()->getValue()->setFromString ("7");
    VendrilSettings::getInstance()->getTooltipDelayMsParameter()->getValue()->setFromDouble (900.0);
    // Pumps for longer, so that a late notification to a deleted control would strike within this
    // test.
    pumpPendingMessages (200);
    EXPECT_TRUE (realtime()->getValue()->getAsBool());
}

// A window still open when the product goes takes its bindings with it.
TEST (SetupWindowTeardown, AWindowOpenAtTheEndLeavesNoBinding)
{
    ScopedHome home;
    recordEarlierStart();
    // The settings the window was bound to outlive the product here.
    const auto settings = VendrilSettings::getInstance();
    {
        // The inner block destroys the product while its window is still open; nothing closes the
        // window beforehand.
        InProcessProduct product;
        product.openEditor();
        product.getEditor()->perform (juce::ApplicationCommandTarget::InvocationInfo (MainApplicationCommandTarget::setup));
        ASSERT_TRUE (pumpMessagesUntil ([] { return vendril::test::findDialogWindow ("Setup") != nullptr; }));
    }
    pumpPendingMessages();
    EXPECT_EQ (vendril::test::findDialogWindow ("Setup"), nullptr);

    settings->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (true);
    settings->getRenderCacheMaxSizeGbParameter()->getValue()->setFromString ("5");
    pumpPendingMessages (200);
    // Goes back to off, the state that the SetupWindow tests expect at their start.
    settings->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (false);
    pumpPendingMessages (100);
}

// The preferences tab in the palette: the panel colour around its controls.
TEST_F (SetupWindow, PreferencesTabShowsThePanelColour)
{
    const auto shot = setup->createComponentSnapshot (setup->getLocalBounds());
    keepScreenshot (shot, "preferences");
    // The point is given in the page and converted to the whole dialog, which the snapshot shows.
    // At y = 120 it lies in the gap between the row that ends at 88 + 24 = 112 and the next one at
    // 136.
    const auto pagePoint = setup->getLocalPoint (page, juce::Point<int> (500, 120));
    EXPECT_EQ (shot.getPixelAt (pagePoint.x, pagePoint.y), Palette::panelColour);
    EXPECT_EQ (setup->getTabs().getCurrentTabName(), "Preferences");
}
} // namespace

#include "gui/shell/SharedTooltipWindow.h"
#include "gui/shell/VendrilBoundsConstrainer.h"
#include "gui/shell/VendrilComponentConnector.h"

#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::InProcessProduct;
using vendril::test::ScopedHome;
using vendril::test::ScriptedDialogService;

ScreensPlayerGUI::DialogServiceFactory scripted()
{
    return [] { return std::make_unique<ScriptedDialogService>(); };
}

// A window opened again shows the very main component of the first one, on the screen it was
// left at, at the size it was left at; closing a window never deletes it.
TEST (VendrilPluginEditor, OpeningAgainShowsTheSameMainComponentAndScreen)
{
    ScopedHome home;
    InProcessProduct product (scripted());

    auto& first = product.openEditor();
    auto* main = &product.getMainComponent();
    EXPECT_EQ (main->getParentComponent(), &first);
    EXPECT_EQ (first.getLocalBounds(), main->getBounds());
    main->switchToScreen (main->getBrowserScreen(), 0);
    product.closeEditor();
    EXPECT_EQ (main->getParentComponent(), nullptr);

    auto& second = product.openEditor();
    EXPECT_EQ (&product.getMainComponent(), main);
    EXPECT_EQ (main->getParentComponent(), &second);
    EXPECT_TRUE (main->isBrowserScreenShown());
    EXPECT_TRUE (main->getBrowserScreen().isVisible());
}

// A host that keeps the editor hidden delays the first-start actions until it shows it; they run
// once for the processor, however often its editor is opened.
TEST (VendrilPluginEditor, RunsTheFirstStartActionsOnceWhenFirstShown)
{
    ScopedHome home;
    InProcessProduct product ([] {
        auto dialogs = std::make_unique<ScriptedDialogService>();
        dialogs->script (true);
        return dialogs;
    });
    auto& instance = product.getProcessor().getPlayerInstance();
    instance.setDemoSoundbankLocator ([] { return juce::File(); });
    auto& dialogs = dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService());

    auto& editor = product.openEditor (false);
    vendril::test::pumpPendingMessages (3 * VendrilPluginEditor::startUpIntervalMs);
    EXPECT_FALSE (instance.haveFirstStartActionsRun());

    editor.setVisible (true);
    ASSERT_TRUE (vendril::test::pumpMessagesUntil ([&] { return instance.haveFirstStartActionsRun(); }));
    vendril::test::pumpPendingMessages();
    EXPECT_EQ (dialogs.getRequests ("question").size(), 1u);

    product.closeEditor();
    product.openEditor();
    vendril::test::pumpPendingMessages (3 * VendrilPluginEditor::startUpIntervalMs);
    EXPECT_EQ (dialogs.getRequests ("question").size(), 1u);
}

// The editor takes the main component's size from "guiWidthOnStartup" and keeps its aspect
// (700 × 933: 0.7503), at least 444 pixels wide as the aspect rounds it, and on the screen: its
// bottom the room of the host's window frame above the screen's (80 pixels for a host of no known
// family), or at the screen's bottom when its bottom-right corner is dragged.
TEST (VendrilPluginEditor, TakesTheStartUpWidthAndKeepsTheAspectOnTheScreen)
{
    ScopedHome home;
    VendrilSettings::getInstance()->getGuiWidthOnStartupParameter()->getValue()->setFromInt (700);
    InProcessProduct product (scripted());
    EXPECT_EQ (product.getMainComponent().getHeight(), 933);

    auto& editor = product.openEditor();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const int screenBottom = display->userArea.getBottom();
    EXPECT_EQ (editor.getHeight(), std::min (933, screenBottom - editor.getScreenY() - 80));
    EXPECT_EQ (editor.getWidth(), juce::roundToInt (editor.getHeight() * 700.0 / 933.0));

    editor.setBoundsConstrained ({ 20, 20, 300, 300 });
    EXPECT_EQ (editor.getHeight(), 591);
    EXPECT_EQ (editor.getWidth(), 443);

    // Same top left, larger: JUCE takes it as a drag of the bottom-right corner.
    editor.setBoundsConstrained ({ 20, 20, 1500, 2000 });
    EXPECT_EQ (editor.getBottom(), screenBottom);
    EXPECT_EQ (editor.getWidth(), juce::roundToInt (editor.getHeight() * 700.0 / 933.0));
    EXPECT_EQ (product.getMainComponent().getBounds(), editor.getLocalBounds());

    editor.setBoundsConstrained ({ 20, -40, 500, 667 });
    EXPECT_EQ (editor.getY(), 0);
}

// Two instances share one tooltip window: it comes with the first editor and stays until the
// last one is closed, whatever the order.
TEST (SharedTooltipWindow, LivesWhileAnyEditorIsOpen)
{
    ScopedHome home;
    InProcessProduct one (scripted()), two (scripted());
    EXPECT_EQ (getSharedTooltipWindow(), nullptr);

    one.openEditor();
    auto* window = getSharedTooltipWindow();
    ASSERT_NE (window, nullptr);
    two.openEditor();
    EXPECT_EQ (getSharedTooltipWindow(), window);

    one.closeEditor();
    EXPECT_EQ (getSharedTooltipWindow(), window);
    one.openEditor();
    two.closeEditor();
    EXPECT_EQ (getSharedTooltipWindow(), window);
    one.closeEditor();
    EXPECT_EQ (getSharedTooltipWindow(), nullptr);
}

// The delay is the setting's value, except at its maximum, which keeps tips away (120 s).
TEST (SharedTooltipWindow, TheDelayFollowsTheSettingAndItsMaximumMeansTwoMinutes)
{
    ScopedHome home;
    auto settings = VendrilSettings::getInstance();
    auto setting = settings->getTooltipDelayMsParameter();
    const int maximum = setting->getMaximum()->getAsInt();

    for (const auto& [value, delay] : { std::pair { 50, 50 }, { 700, 700 }, { maximum - 1, maximum - 1 }, { maximum, 120000 } })
    {
        setting->getValue()->setFromInt (value);
        EXPECT_EQ (getTooltipDelayMs(), delay) << value;
    }
}

// The screens' connector belongs to the processor's instance; a plain slider named "gain" in a
// component named "master" is bound to "master.gain" by its path, while a component of no
// known kind with no parameter of its path stays unbound.
TEST (VendrilComponentConnector, BindsPlainWidgetsByPathAndLeavesUnknownComponentsAlone)
{
    ScopedHome home;
    InProcessProduct product (scripted());
    auto& instance = product.getProcessor().getPlayerInstance();
    auto connector = product.getGui().makeComponentConnector (instance);
    auto* screens = dynamic_cast<VendrilComponentConnector*> (connector.get());
    ASSERT_NE (screens, nullptr);
    EXPECT_EQ (&screens->getPlayerInstance(), &instance);

    juce::Component root, master ("master"), unknown ("noSuchThing");
    juce::Slider gain;
    gain.setName ("gain");
    root.addAndMakeVisible (master);
    root.addAndMakeVisible (unknown);
    master.addAndMakeVisible (gain);

    connector->connectTree (root, instance.getEngine().getDispatcher());
    EXPECT_EQ (connector->getNumConnections(), 1);

    auto parameter = instance.getEngine().getDispatcher().getParameter ("master.gain");
    ASSERT_NE (parameter, nullptr);
    const double target = gain.getMinimum() + 0.25 * (gain.getMaximum() - gain.getMinimum());
    gain.setValue (target, juce::sendNotificationSync);
    EXPECT_NEAR (parameter->getValue()->getAsDouble(), target, 1e-9);

    connector->disconnectAll();
}
} // namespace

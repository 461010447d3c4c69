#include "gui/shell/VendrilMainComponent.h"

#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::ScriptedDialogService;

struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> loopView, browser, keyArea, topBar;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class MainComponentLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// The places of the screens and the parts around them follow the component's size, each edge
// rounded on its own (figures worked out by hand).
TEST_P (MainComponentLayout, PlacesTheScreensAndTheAreasByTheirProportions)
{
    const auto& expected = GetParam();
    ScriptedDialogService dialogs;
    VendrilMainComponent main (dialogs);
    main.setSize (expected.width, expected.height);

    EXPECT_EQ (main.getSpoolviewScreen().getBounds(), expected.loopView);
    EXPECT_EQ (main.getBrowserScreen().getBounds(), expected.browser);

    const auto child = [&] (const juce::String& name) -> juce::Component* {
        for (auto* c : main.getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    };
    ASSERT_NE (child ("KAA"), nullptr);
    ASSERT_NE (child ("topBar"), nullptr);
    EXPECT_EQ (child ("KAA")->getBounds(), expected.keyArea);
    EXPECT_EQ (child ("topBar")->getBounds(), expected.topBar);
    EXPECT_EQ (child ("spoolviewScreen"), &main.getSpoolviewScreen());
    EXPECT_EQ (child ("browserScreen"), &main.getBrowserScreen());
    for (const char* name : { "menuArea", "loopInfo", "logo" })
        EXPECT_NE (child (name), nullptr) << name;
}

INSTANTIATE_TEST_SUITE_P (Sizes, MainComponentLayout,
                          ::testing::Values (LayoutCase { 525, 700, { 3, 60, 520, 504 }, { 3, 66, 520, 499 }, { 3, 565, 520, 135 }, { 4, 24, 518, 38 } },
                                             LayoutCase { 700, 933, { 4, 80, 693, 672 }, { 4, 88, 693, 665 }, { 4, 753, 693, 180 }, { 5, 32, 691, 51 } }),
                          [] (const auto& tested) { return std::to_string (tested.param.width) + "x" + std::to_string (tested.param.height); });

class MainComponentOnScreen : public ::testing::Test
{
protected:
    MainComponentOnScreen()
    {
        main.setTopLeftPosition (30, 30);
        main.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        main.setVisible (true);
    }

    // The screens and the seven parts around them; a sliding screen's proxy comes on top.
    static constexpr int numParts = 9;

    ScriptedDialogService dialogs;
    VendrilMainComponent main { dialogs };
};

struct SwipeCase
{
    int distance;
    bool switches;
};

void PrintTo (const SwipeCase& c, std::ostream* os)
{
    *os << "drag " << c.distance;
}

class MainComponentSwipe : public MainComponentOnScreen, public ::testing::WithParamInterface<SwipeCase>
{
};

// A drag on the loop view, outside its circle, switches to the browser only beyond 10 pixels, and
// the loop view then slides out to the side the drag went.
TEST_P (MainComponentSwipe, SlidesTheOldScreenOutToTheSideOfTheDrag)
{
    const auto [distance, switches] = GetParam();
    auto& loopView = main.getSpoolviewScreen();
    const juce::Point<int> start { 20, 20 };

    vendril::test::dragThroughPeer (loopView, start, start.translated (distance, 0));

    EXPECT_EQ (main.isBrowserScreenShown(), switches);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return loopView.isVisible() && main.getNumChildComponents() == numParts; }, 3000));
    const auto home = VendrilMainComponent::getLoopViewBounds (main.getWidth(), main.getHeight());
    const int expectedX = switches ? home.getX() + (distance > 0 ? home.getWidth() : -home.getWidth()) : home.getX();
    EXPECT_EQ (loopView.getX(), expectedX);
    EXPECT_TRUE (main.getBrowserScreen().isVisible() == switches);
}

INSTANTIATE_TEST_SUITE_P (Distances, MainComponentSwipe,
                          ::testing::Values (SwipeCase { 10, false }, SwipeCase { -10, false }, SwipeCase { 11, true }, SwipeCase { -11, true }),
                          [] (const auto& tested) { return (tested.param.distance < 0 ? "Left" : "Right") + std::to_string (std::abs (tested.param.distance)); });

// While the old screen slides out, a request to switch back is ignored; once the slide is over
// the same request works. A switch to the screen shown already changes nothing.
TEST_F (MainComponentOnScreen, IgnoresASwitchDuringTheSlideAndTakesItAfterwards)
{
    auto& loopView = main.getSpoolviewScreen();
    auto& browser = main.getBrowserScreen();

    main.switchToScreen (loopView, 1);
    EXPECT_FALSE (main.isBrowserScreenShown());
    EXPECT_FALSE (browser.isVisible());

    main.switchToScreen (browser, 1);
    ASSERT_TRUE (main.isBrowserScreenShown());
    main.switchToScreen (loopView, -1);
    EXPECT_TRUE (main.isBrowserScreenShown());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return loopView.isVisible() && main.getNumChildComponents() == numParts; }, 3000));
    main.switchToScreen (loopView, 0);
    EXPECT_FALSE (main.isBrowserScreenShown());
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (loopView.getBounds(), VendrilMainComponent::getLoopViewBounds (main.getWidth(), main.getHeight()));
}

// The introduction covers the whole component, above everything; a click on it closes it only
// in its close zone at the top right.
TEST_F (MainComponentOnScreen, TheIntroductionCoversEverythingAndClosesInItsCloseZone)
{
    main.showTutorial (true);
    ASSERT_TRUE (main.isTutorialShown());
    auto* overlay = main.getChildren().getLast();
    EXPECT_EQ (overlay->getName(), "tutorialOverlay");
    EXPECT_EQ (overlay->getBounds(), main.getLocalBounds());
    EXPECT_EQ (main.getComponentAt (main.getWidth() / 2, 5), overlay);

    vendril::test::clickThroughPeer (main, { main.getWidth() / 2, main.getHeight() / 2 });
    pumpPendingMessages();
    EXPECT_TRUE (main.isTutorialShown());

    vendril::test::clickThroughPeer (main, { main.getWidth() - 15, 15 });
    EXPECT_FALSE (main.isTutorialShown());
    EXPECT_EQ (main.getNumChildComponents(), numParts);
}

// The main component is the shell of the parts it builds: what they ask through the shell lands
// on the main component's own dialog service, screens, keyboard and loop view.
TEST (MainComponentShell, AnswersWithItsOwnScreensKeyboardAndLoopView)
{
    ScriptedDialogService dialogs;
    VendrilMainComponent main (dialogs);
    ScreenShell& shell = main;

    EXPECT_EQ (&shell.getDialogService(), &dialogs);
    EXPECT_EQ (&shell.getKeyboard(), &main.getKeyAssignmentArea().getKeyboard());
    EXPECT_EQ (&shell.getActiveSnapModeParameter(), &main.getSpoolviewScreen().getSpoolviewComponent().getActiveSnapModeParameter());
    EXPECT_EQ (main.getBrowserScreen().getUserbankArea().getShell(), &shell);
    EXPECT_EQ (shell.getSnapModeLabel(), "Spoolview Snap");

    shell.showBrowserScreen();
    EXPECT_TRUE (main.getBrowserScreen().isVisible());
    EXPECT_FALSE (main.getSpoolviewScreen().isVisible());
    EXPECT_TRUE (shell.isBrowserScreenShown());
    EXPECT_EQ (shell.getSnapModeLabel(), "Trigger Sync") << "the loop view asks its shell which screen shows";

    shell.showLoopViewScreen();
    EXPECT_TRUE (main.getSpoolviewScreen().isVisible());
    EXPECT_FALSE (main.getBrowserScreen().isVisible());
    EXPECT_FALSE (shell.isBrowserScreenShown());

    shell.showTutorial (true);
    EXPECT_TRUE (main.isTutorialShown());
    shell.showTutorial (false);
    EXPECT_FALSE (main.isTutorialShown());
}
} // namespace

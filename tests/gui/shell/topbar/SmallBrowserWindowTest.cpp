#include "gui/look/Palette.h"
#include "gui/shell/topbar/SmallBrowser.h"
#include "gui/shell/topbar/TopBarComponent.h"

#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The product with its editor on screen over a library of one soundbank, "Alpha", whose folder
    "Loops" holds two samples; the edited loop holds the first of them. */
class SmallBrowserWindow : public ::testing::Test
{
protected:
    static constexpr const char* sampleUrl = "vendril:Alpha/Loops/01syn120_C_1.wav";

    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> (&ScriptedDialogService::makeAnsweringNo);
        instance().setDemoSoundbankLocator ([] { return juce::File(); });
        editor = &product->openEditor();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun() && ! library().isUpdatingTables(); }, 20000));

        TestSoundbank alpha ("Alpha", "9001-TEST");
        alpha.addWav ("Loops/01syn120_C_1.wav");
        alpha.addWav ("Loops/02bse120_a_1.wav");
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");
        library().rebuildTopItems();

        browser = findDescendant<SmallBrowser> (product->getMainComponent());
        ASSERT_NE (browser, nullptr);
        instance().getEngine().getDispatcher().getParameter ("editLoop.fileName")->getValue()->setFromString (sampleUrl);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return browser->getNumButtons() == 3; }));
        // The loop tells of its file name again once its sample is loaded, which opens the last
        // level again: that happens before the tests move the pointer.
        auto& loaded = *instance().getEngine().getDispatcher().getParameter ("editLoop.totalLength")->getValue();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return loaded.getAsInt() > 0; }, 60000));
        pumpPendingMessages (100);
        // The levels' first move, from the right edge, ends.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return level (2).getRight() == browser->getWidth() && level (0).getX() == 0; }));
    }

    void TearDown() override { product.reset(); }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    SmallBrowserButton& level (int index) const { return *browser->getButton (index); }

    /** The pointer, without a button, moved to the point of the component, through the window;
        the X server's pointer goes there too, so that no event of its own moves it back. */
    void movePointerTo (juce::Component& component, juce::Point<int> at)
    {
        juce::Desktop::setMousePosition (component.localPointToGlobal (at));
        auto* peer = editor->getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, editor->getLocalPoint (&component, at).toFloat(), {}, 0.0f,
                                0.0f, time += 20);
    }

    ScopedHome home;
    ScopedPointerAway pointerAway;
    std::unique_ptr<InProcessProduct> product;
    VendrilPluginEditor* editor = nullptr;
    SmallBrowser* browser = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// The levels of the loaded sample: the bank, the folder and the sample's name; with the pointer
// elsewhere the sample's level is the one open.
TEST_F (SmallBrowserWindow, ShowsTheLevelsOfTheEditedLoopsSample)
{
    EXPECT_EQ (level (0).getLabel(), "Alpha");
    EXPECT_EQ (level (1).getLabel(), "Loops");
    EXPECT_EQ (level (2).getLabel(), "01syn120_C_1");
    EXPECT_GE (level (2).getWidth(), level (2).getPreferredWidth());
    EXPECT_EQ (level (0).getWidth(), level (1).getWidth());
}

// The pointer on the first level opens it to its preferred width, moving there over the
// animation; leaving the browser opens the sample's level again.
TEST_F (SmallBrowserWindow, TheHoveredLevelOpensOnceTheAnimationEnds)
{
    const int share = level (0).getWidth();
    const int preferred = level (0).getPreferredWidth();
    ASSERT_NE (share, preferred);

    // Near the left edge, which the level keeps while it narrows.
    movePointerTo (level (0), { 5, level (0).getHeight() / 2 });
    EXPECT_EQ (browser->getHoveredIndex(), 0);
    EXPECT_EQ (level (0).getWidth(), share) << "the move has only begun";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return level (0).getWidth() == preferred; }, 2000));
    EXPECT_EQ (level (1).getX(), preferred);
    EXPECT_EQ (level (2).getRight(), browser->getWidth());

    movePointerTo (*browser->getParentComponent(), { 2, 2 });
    EXPECT_EQ (browser->getHoveredIndex(), 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return level (0).getWidth() == share; }, 2000));
    EXPECT_GE (level (2).getWidth(), level (2).getPreferredWidth());
}

// A click on the folder's level shows the browser screen with that folder open in its columns.
TEST_F (SmallBrowserWindow, AClickOnALevelOpensItInTheBrowser)
{
    auto& main = product->getMainComponent();
    ASSERT_FALSE (main.isBrowserScreenShown());

    clickThroughPeer (level (1), level (1).getLocalBounds().getCentre());

    EXPECT_TRUE (main.isBrowserScreenShown());
    auto& columns = main.getBrowserScreen().getListArea().getFolderContainer();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns.getNumColumns() == 3; }));
    auto& samples = columns.getLastList()->getItemModel();
    ASSERT_EQ (samples.getNumRows(), 2);
    EXPECT_EQ (samples.getItem (0)->getUrl(), sampleUrl);
}

// Pictures for a person to look at: the main component with the path of the loaded loop, "R"
// lit and the menu bar, and the first page of the introduction over it. Probes: the top bar's
// fill and outline, the lit "R", the page's marks inside its zones.
TEST_F (SmallBrowserWindow, ScreenshotsOfTheTopBarAndTheIntroduction)
{
    VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (true);
    auto& root = instance().getEngine().getDispatcher();
    root.getParameter ("master.masterBpm")->getValue()->setFromDouble (120.0);
    root.getParameter ("master.outputBpm")->getValue()->setFromDouble (100.0);
    auto& main = product->getMainComponent();
    auto* topBar = findDescendant<TopBarComponent> (main);
    ASSERT_NE (topBar, nullptr);
    juce::Button* render = nullptr;
    for (auto* child : topBar->getChildren())
        if (child->getName() == "master.renderTrigger")
            render = dynamic_cast<juce::Button*> (child);
    ASSERT_NE (render, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return render->getToggleState(); }));

    keepScreenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "top-bar");
    const auto bar = topBar->createComponentSnapshot (topBar->getLocalBounds());
    EXPECT_EQ (bar.getPixelAt (0, bar.getHeight() / 2), juce::Colour (0xffb2b2b2));
    EXPECT_EQ (bar.getPixelAt (bar.getWidth() / 2, 2), juce::Colour (0xff262626));
    const auto lit = render->getBoundsInParent().getCentre().withY (render->getY() + 4);
    EXPECT_TRUE (isNearColour (bar.getPixelAt (lit.x, lit.y), Palette::highlightColour, 12)) << bar.getPixelAt (lit.x, lit.y).toString();

    main.showTutorial (true);
    const auto shot = main.createComponentSnapshot (main.getLocalBounds());
    keepScreenshot (shot, "tutorial-page-1");
    const double w = main.getWidth();
    for (const double zoneCentre : { 0.77, 0.88, 0.9675 })
    {
        const auto mark = shot.getPixelAt (juce::roundToInt (zoneCentre * w), juce::roundToInt (0.0285 * w));
        EXPECT_TRUE (isNearColour (mark, Palette::highlightColour, 12)) << zoneCentre << " " << mark.toString();
    }
}
} // namespace

#include "gui/look/Palette.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/ButtonProbes.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The pop-up menu on screen, or null. */
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isShowing())
            return window;
    return nullptr;
}

/** The item of the menu that reads text, or null. */
juce::Component* findMenuItem (juce::Component& menu, const juce::String& text)
{
    for (auto* item : menu.getChildren())
        if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return item;
    return nullptr;
}

/** Notes whether the filter task's progress window ("Applying Filters...") is on screen at any
    moment from its own making on. The menu may choose its item in any of the pumps of a gesture
    (it also polls the pointer's buttons), so the window can come and go before the gesture ends;
    it stays at least one tick of its own 100 ms timer, and this looks every 5 ms. */
class TaskWindowWatch final : private juce::Timer
{
public:
    TaskWindowWatch() { startTimer (5); }
    ~TaskWindowWatch() override { stopTimer(); }

    /** Waits until the window has shown and gone again; whether it showed. */
    bool waitUntilGone()
    {
        pumpMessagesUntil ([this] { return seen; }, 3000);
        pumpMessagesUntil ([] { return findAlertWindow (title) == nullptr; });
        pumpPendingMessages (100);
        return seen;
    }

private:
    void timerCallback() override { seen = seen || findAlertWindow (title) != nullptr; }

    static constexpr const char* title = "Applying Filters...";
    bool seen = false;
};

/** The product with its editor on screen showing the browser and the JUCE dialog service, over a
    soundbank "Alpha" whose folder "Loops" holds four samples; the test gives three of them
    ratings with SQL. */
class FilterAreaWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An earlier start: no question and no setup window opens to take the clicks.
        VendrilSettings::getInstance()->getPropertiesFile().setValue (VendrilPlayerInstance::firstStartKey, true);
        product = std::make_unique<InProcessProduct>();
        instance().setDemoSoundbankLocator ([] { return juce::File(); });
        editor = &product->openEditor();
        editor->getPeer()->grabFocus();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun() && ! library().isUpdatingTables(); }, 20000));

        TestSoundbank alpha ("Alpha", "9001-TEST");
        for (const auto* path : { "Loops/01syn120_C_1.wav", "Loops/02bse120_a_1.wav", "Loops/03drm120_a_1.wav", "Loops/04syn90_C_1.wav" })
            alpha.addWav (path);
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        DatabaseProbe db { SQLiteDatabase() };
        ASSERT_TRUE (db.run ("UPDATE Sample SET rating = 3 WHERE name LIKE '01syn%'"));
        ASSERT_TRUE (db.run ("UPDATE Sample SET rating = 5 WHERE name LIKE '03drm%'"));
        ASSERT_TRUE (db.run ("UPDATE Sample SET rating = 2 WHERE name LIKE '04syn%'"));

        auto& main = product->getMainComponent();
        main.switchToScreen (main.getBrowserScreen(), 0);
        library().rebuildTopItems();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return namesIn (0).contains ("Alpha"); }));
    }

    void TearDown() override { product.reset(); }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    LibraryFilterOptions& options() const { return library().getFilterOptions(); }
    LibraryFilterArea& area() const { return product->getMainComponent().getBrowserScreen().getFilterArea(); }
    BrowserFolderContainer& columns() const { return product->getMainComponent().getBrowserScreen().getListArea().getFolderContainer(); }

    /** The names of the rows of a column, or nothing when the column is not open. */
    juce::StringArray namesIn (int column) const
    {
        juce::StringArray names;
        if (auto* list = columns().getList (column))
            for (int row = 0; row < list->getItemModel().getNumRows(); ++row)
                names.add (list->getItemModel().getItem (row)->getName());
        return names;
    }

    void clickRow (int column, int row)
    {
        auto* list = columns().getList (column);
        ASSERT_NE (list, nullptr) << "column " << column << " is not open";
        const auto y = list->getRowPosition (row, true).getCentreY();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return list->getRowContainingPosition (10, y) == row && reachesThroughPeer (*list, { 10, y }); }));
        clickThroughPeer (*list, list->getRowPosition (row, true).getCentre().withX (10));
        pumpPendingMessages (250);
    }

    /** Presses the button with the mouse and returns the menu it opens. */
    juce::Component* openMenuOf (const juce::String& button)
    {
        auto& b = area().getButton (button);
        clickThroughPeer (b, b.getLocalBounds().getCentre());
        juce::Component* menu = nullptr;
        pumpMessagesUntil ([&] { return (menu = findMenuWindow()) != nullptr; });
        // Without a window manager the focus follows the pointer; a menu without it closes.
        if (menu != nullptr)
            menu->getPeer()->grabFocus();
        // A menu takes no release in its first moments, which keeps a slow click from choosing.
        pumpPendingMessages (400);
        return menu;
    }

    /** Clicks the item of the open menu and waits for the filter task, which shows its window;
        whether the window was seen. */
    bool chooseAndApply (juce::Component& menu, const juce::String& text)
    {
        auto* item = findMenuItem (menu, text);
        EXPECT_NE (item, nullptr) << text;
        if (item == nullptr)
            return false;
        TaskWindowWatch watch;
        auto* peer = menu.getPeer();
        const auto at = peer->getComponent().getLocalPoint (item, item->getLocalBounds().getCentre()).toFloat();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
        auto time = juce::Time::currentTimeMillis();
        // The menu reads the button state from the keyboard's modifier state as well.
        peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time);
        pumpPendingMessages (100);
        juce::ModifierKeys::currentModifiers = pressed;
        peer->handleMouseEvent (source, at, pressed, 1.0f, 0.0f, time += 100);
        pumpPendingMessages (100);
        juce::ModifierKeys::currentModifiers = {};
        peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time += 100);
        return watch.waitUntilGone();
    }

    ScopedHome home;
    std::unique_ptr<InProcessProduct> product;
    VendrilPluginEditor* editor = nullptr;
};

TEST_F (FilterAreaWindow, FavoritesNarrowsTheColumnsToTheChosenRatingAndAllWidensThemAgain)
{
    clickRow (0, 0);
    clickRow (1, 0);
    ASSERT_EQ (namesIn (2).size(), 4);

    auto* menu = openMenuOf ("Favorites");
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (findMenuItem (*menu, "All"), nullptr);
    EXPECT_TRUE (chooseAndApply (*menu, "3 stars")) << "the filter is applied behind a progress window";

    auto& favorites = area().getButton ("Favorites");
    EXPECT_TRUE (favorites.getToggleState());
    EXPECT_EQ (favorites.getButtonText(), "3 stars");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return namesIn (0).contains ("Alpha"); }));
    clickRow (0, 0);
    clickRow (1, 0);
    auto names = namesIn (2);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "01syn120_C_1.wav", "03drm120_a_1.wav" })) << names.joinIntoString (",");

    menu = openMenuOf ("Favorites");
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (chooseAndApply (*menu, "All"));
    EXPECT_FALSE (favorites.getToggleState());
    EXPECT_EQ (favorites.getButtonText(), "Favorites");
    EXPECT_FALSE (options().isFilterActive ("Favorites"));
}

TEST_F (FilterAreaWindow, EscapeOnTheMenuSwitchesTheFilterOff)
{
    options().setFilter ("Sample Type", 1);
    auto& sampleType = area().getButton ("Sample Type");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return sampleType.getToggleState(); }));
    EXPECT_EQ (sampleType.getButtonText(), "Loops");

    auto* menu = openMenuOf ("Sample Type");
    ASSERT_NE (menu, nullptr);
    TaskWindowWatch watch;
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (watch.waitUntilGone());
    EXPECT_FALSE (sampleType.getToggleState());
    EXPECT_EQ (sampleType.getButtonText(), "Sample Type");
    EXPECT_FALSE (options().isFilterActive ("Sample Type"));
}

TEST_F (FilterAreaWindow, BpmTogglesItsColumnAndShowAllClearsEverything)
{
    auto& bpm = area().getButton ("BPM");
    TaskWindowWatch toggledOn;
    clickThroughPeer (bpm, bpm.getLocalBounds().getCentre());
    EXPECT_TRUE (toggledOn.waitUntilGone());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return namesIn (0).contains ("120 - 130"); })) << namesIn (0).joinIntoString (",");
    EXPECT_TRUE (bpm.getToggleState());

    TaskWindowWatch toggledOff;
    clickThroughPeer (bpm, bpm.getLocalBounds().getCentre());
    EXPECT_TRUE (toggledOff.waitUntilGone());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return namesIn (0).contains ("Alpha"); })) << namesIn (0).joinIntoString (",");
    EXPECT_FALSE (bpm.getToggleState());

    options().setFilter ("Tags", 0);
    options().setFilter ("Favorites", 1);
    auto& search = area().getSearchEditor();
    search.setText ("syn");
    search.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return options().getActiveFilterNames().size() == 3; }));

    auto& showAll = area().getButton ("Show All");
    clickThroughPeer (showAll, showAll.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return area().getSearchOverlay().isVisible(); }));
    EXPECT_TRUE (options().getActiveFilterNames().isEmpty());
    EXPECT_EQ (search.getText(), "");
    for (const auto* name : { "Tags", "Favorites", "BPM" })
        EXPECT_FALSE (area().getButton (name).getToggleState()) << name;
}

TEST_F (FilterAreaWindow, TheSearchAppliesOnReturnAndTheOverlayGivesWayToTheBox)
{
    clickRow (0, 0);
    clickRow (1, 0);
    auto& overlay = area().getSearchOverlay();
    auto& search = area().getSearchEditor();
    ASSERT_TRUE (overlay.isVisible());

    clickThroughPeer (overlay, overlay.getLocalBounds().getCentre());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (search.hasKeyboardFocus (true));

    auto* peer = editor->getPeer();
    for (auto c : juce::String ("syn"))
        peer->handleKeyPress (juce::KeyPress (c, {}, c));
    pumpPendingMessages (100);
    EXPECT_EQ (search.getText(), "syn");
    EXPECT_FALSE (options().isFilterActive ("Search"));
    EXPECT_EQ (namesIn (2).size(), 4) << "nothing changes before Return";

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return options().isFilterActive ("Search"); }));
    // The search lists the folders that hold matches.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return namesIn (0) == juce::StringArray ("Loops"); })) << namesIn (0).joinIntoString (",");
    clickRow (0, 0);
    EXPECT_EQ (namesIn (1), juce::StringArray ({ "01syn120_C_1.wav", "04syn90_C_1.wav" }));

    // Emptied and left, the box shows its caption again.
    clickThroughPeer (search, search.getLocalBounds().getCentre());
    ASSERT_TRUE (search.hasKeyboardFocus (true));
    search.setText ({});
    clickRow (0, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay.isVisible(); }));
    EXPECT_FALSE (options().isFilterActive ("Search"));
}

TEST_F (FilterAreaWindow, AnActiveFilterIsDrawnFilledAndFramed)
{
    options().setFilter ("Favorites", 2);
    auto& favorites = area().getButton ("Favorites");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return favorites.getToggleState(); }));
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    keepScreenshot (shot, "filter-area-3-stars");

    const auto at = [&] (juce::Component& c, juce::Point<int> p) {
        const auto q = editor->getLocalPoint (&c, p);
        return shot.getPixelAt (q.x, q.y);
    };
    EXPECT_TRUE (near (at (favorites, { 3, 3 }), juce::Colours::black.overlaidWith (Palette::highlightBrightColour)));
    EXPECT_TRUE (near (at (favorites, { 0, favorites.getHeight() / 2 }), Palette::highlightColour));
    auto& key = area().getButton ("Key");
    EXPECT_TRUE (near (at (key, { 0, key.getHeight() / 2 }), Palette::highlightDimColour));
}
} // namespace

/*
 * Tests the browser's columns without putting a window on screen, by selecting rows and calling
 * the list models directly. The fixture writes two small soundbanks, adds them to a library and
 * connects a screen to it. Column 0 lists the soundbanks, so opening "Alpha" and then "Loops" adds
 * columns 1 and 2. Library and filter changes reach the columns through messages, so the tests
 * pump until the expected columns show, while selections and clicks are checked straight after the
 * call. The layout test at the end uses screens of its own that are connected to no player.
 */
#include "gui/browser/BrowserScreen.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** A browser screen connected to a player instance whose library lives in a temporary folder:
    "Alpha" (a folder of 100 samples, a folder of three, a top-level sample) and "Gone", whose
    archive the test can delete while its samples are shown. */
class BrowserColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library is made by this callback, which reads the fixture's home, so home is
        // declared before the instance and outlives it.
        instance = new VendrilPlayerInstance (nullptr, [this] { return std::make_unique<VendrilLibraryDatabase> (home.getChildFile ("data")); });

        TestSoundbank alpha ("Alpha", "9001-TEST");
        // Padding to three digits makes name order equal number order, 000 to 099, which the drag
        // test relies on when it takes the first children.
        for (int i = 0; i < 100; ++i)
            alpha.addWav ("Hundred/" + juce::String (i).paddedLeft ('0', 3) + "syn120_C_1.wav");
        for (const auto* path : { "Loops/01syn120_C_1.wav", "Loops/02bse120_a_1.wav", "Loops/03drm120_a_1.wav", "top.wav" })
            alpha.addWav (path);
        TestSoundbank gone ("Gone", "9002-TEST");
        gone.addWav ("Kit/01gtr100_a_1.wav");
        std::atomic<double> progress { 0.0 };
        for (auto* bank : { &alpha, &gone })
        {
            const auto file = bank->write (home.getChildFile ("archives"), bank == &alpha ? "alpha.vendril" : "gone.vendril");
            // An empty string means the soundbank was added. A failure here ends SetUp, and the
            // test body is then skipped.
            ASSERT_EQ (library().addSoundbank (file, progress), "");
        }

        screen = std::make_unique<BrowserScreen>();
        screen->setSize (500, 700);
        screen->getListArea().connect (*instance);
        screen->getPrelistenArea().connect (*instance);
        // Rebuilt only after both areas are connected, so that the resulting change reaches the
        // columns; the wait below ends when the root column has its two rows.
        library().rebuildTopItems();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return columns().getNumColumns() == 1 && columns().getFirstList()->getItemModel().getNumRows() == 2; }));
        // The lambda reads the member on each call, so a test moves time on by assigning to clock.
        columns().setClock ([this] { return clock; });
    }

    void TearDown() override
    {
        // The screen is connected to the instance, so it goes first, then the main component, and
        // last the fixture's reference to the instance.
        screen.reset();
        delete instance->getGuiHolder().getMainComponent();
        instance = nullptr;
    }

    VendrilSampleLibrary& library() const { return instance->getLibraryDatabase(); }
    BrowserFolderContainer& columns() const { return screen->getListArea().getFolderContainer(); }
    BrowserPrelistenArea& prelisten() const { return screen->getPrelistenArea(); }

    /** Selects the row with this name in the last column, which opens the next column for a folder. */
    void open (const juce::String& name)
    {
        // Fetched before the selection, since selecting a folder makes another column the last
        // one.
        auto* list = columns().getLastList();
        auto& model = list->getItemModel();
        for (int row = 0; row < model.getNumRows(); ++row)
            if (model.getItem (row)->getName() == name)
                return list->selectRow (row);
        // Reached only when no row matched. It leaves this helper but not the calling test, which
        // goes on with the columns unchanged.
        FAIL() << "no row " << name;
    }

    /** A click at x in the row, as the list box reports it to its model. */
    void click (int row, int x)
    {
        auto* list = columns().getLastList();
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        // Two pixels below the row's top edge, for a list that is not scrolled.
        const juce::Point<float> at ((float) x, (float) (row * list->getRowHeight() + 2));
        const juce::MouseEvent event (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, list, list, juce::Time::getCurrentTime(), at,
                                      juce::Time::getCurrentTime(), 1, false);
        // This bypasses the list box's own mouse handling, so the click selects nothing by itself;
        // tests call selectRow first.
        list->getItemModel().listBoxItemClicked (row, event);
    }

    juce::String urlOfRow (int column, int row) const { return columns().getList (column)->getItemModel().getItem (row)->getUrl(); }

    ScopedHome home;
    VendrilPlayerInstance::Ptr instance;
    std::unique_ptr<BrowserScreen> screen;
    juce::uint32 clock = 1000;
};

TEST_F (BrowserColumns, SelectedSamplesGoToThePrelistenAreaInRowOrder)
{
    open ("Alpha");
    open ("Loops");
    auto* list = columns().getLastList();
    list->selectRow (2);
    // The last argument keeps the rows already selected. Rows are picked as 2, 0, 1 so that row
    // order and click order differ.
    list->selectRow (0, false, false);
    list->selectRow (1, false, false);

    const juce::StringArray urls { "vendril:Alpha/Loops/01syn120_C_1.wav", "vendril:Alpha/Loops/02bse120_a_1.wav",
                                   "vendril:Alpha/Loops/03drm120_a_1.wav" };
    EXPECT_EQ (prelisten().getSelectedUrls(), urls);
    juce::Array<juce::int64> ids;
    for (const auto& url : urls)
        ids.add (library().findItemByUrl (url)->getId());
    EXPECT_EQ (prelisten().getSelectedIds(), ids);
    EXPECT_EQ (ids.size(), 3);
    // The comparison above would also pass if both sides held only zeros.
    EXPECT_FALSE (ids.contains (0));

    // Column 1 is Alpha's, so choosing its first row replaces Loops with Hundred in column 2.
    columns().getList (1)->selectRow (0);
    EXPECT_EQ (columns().getColumnItem (2)->getName(), "Hundred");
    EXPECT_TRUE (prelisten().getSelectedUrls().isEmpty()) << "a folder empties the prelisten selection";
}

TEST_F (BrowserColumns, DragDescriptionsHoldUsableSamplesOnly)
{
    open ("Alpha");
    juce::StringArray hundred;
    auto alpha = columns().getColumnItem (1);
    const auto hundredFolder = alpha->getChildren()[0];
    ASSERT_EQ (hundredFolder->getName(), "Hundred");
    // A dragged folder is expected to give its first 73 samples only, here 000 to 072 of the 100.
    for (int i = 0; i < 73; ++i)
        hundred.add (hundredFolder->getChildren()[i]->getUrl());

    const auto folderRows = [&] (const std::vector<int>& rows) {
        juce::SparseSet<int> set;
        // Ranges exclude their end, so rows 0 and 2 become [0, 1) and [2, 3).
        for (auto row : rows)
            set.addRange ({ row, row + 1 });
        return set;
    };
    struct Case
    {
        const char* what;
        int column;
        std::vector<int> rows;
        // The URLs joined by "|", or empty when the rows give nothing to drag. In a mix the folder
        // is left out and the sample stays.
        juce::String expected;
    };
    // Alpha's column: Hundred, Loops, top.wav.
    const std::vector<Case> cases {
        { "no selection", 1, {}, "" },
        { "one sample", 1, { 2 }, "vendril:Alpha/top.wav" },
        { "a folder of 100", 1, { 0 }, hundred.joinIntoString ("|") },
        { "two folders", 1, { 0, 1 }, "" },
        { "a mix", 1, { 0, 2 }, "vendril:Alpha/top.wav" },
        { "a folder of folders", 0, { 1 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (columns().getList (c.column)->getItemModel().getDragSourceDescription (folderRows (c.rows)).toString(), c.expected) << c.what;

    open ("Loops");
    // The rows are given as 2, 0, but the set keeps them sorted, so the first sample comes first.
    EXPECT_EQ (columns().getLastList()->getItemModel().getDragSourceDescription (folderRows ({ 2, 0 })).toString(),
               "vendril:Alpha/Loops/01syn120_C_1.wav|vendril:Alpha/Loops/03drm120_a_1.wav");

    // A sample whose archive went stays shown but describes nothing.
    columns().showItem (library().findItemByUrl ("vendril:Gone/Kit"), nullptr);
    // Deleted only once the column is filled, and the library is not rebuilt, so the row is still
    // there to ask about.
    ASSERT_TRUE (home.getChildFile ("archives/gone.vendril").deleteFile());
    EXPECT_EQ (columns().getLastList()->getItemModel().getDragSourceDescription (folderRows ({ 0 })).toString(), "");
}

TEST_F (BrowserColumns, PlayIconSwitchesPrelistenAndASecondClickResendsOnlyAfterTheGuardTime)
{
    open ("Alpha");
    open ("Loops");
    auto* list = columns().getLastList();
    // Five pixels from the right edge lies in the play icon; the later clicks at x = 5 land on the
    // text.
    const auto playZone = list->getWidth() - 5;

    list->selectRow (0);
    click (0, playZone);
    EXPECT_TRUE (prelisten().isPlaying());
    EXPECT_EQ (prelisten().getCurrentUrl(), urlOfRow (2, 0));
    EXPECT_TRUE (columns().isPrelistening (urlOfRow (2, 0)));

    list->selectRow (1);
    click (1, playZone);
    EXPECT_TRUE (prelisten().isPlaying()) << "another row's icon plays that row";
    EXPECT_EQ (prelisten().getCurrentUrl(), urlOfRow (2, 1));

    click (1, playZone);
    EXPECT_FALSE (prelisten().isPlaying()) << "the playing row's icon stops it";

    // Re-clicks on the text: within the guard time the selection is not handed over again.
    struct Case
    {
        juce::uint32 after;
        bool resent;
    };
    // The limit itself still counts as guarded: with the selection made at 5000, a click at 5100
    // is ignored and one at 5101 hands the sample over again.
    for (const auto& c : { Case { 0, false }, Case { 100, false }, Case { 101, true } })
    {
        clock = 5000;
        list->selectRow (2);
        // Emptied by hand, so that a count of 1 after the click can only come from a new handover.
        prelisten().setSelection ({}, {});
        clock += c.after;
        click (2, 5);
        EXPECT_EQ (prelisten().getSelectedUrls().size(), c.resent ? 1 : 0) << c.after;
        // Selecting a row that is already the only selected one changes nothing, so without this
        // the next round's selectRow would not count as a new selection at its start time.
        list->deselectAllRows();
    }
}

TEST_F (BrowserColumns, TheRememberedSampleSurvivesFilterChanges)
{
    open ("Alpha");
    open ("Loops");
    columns().getLastList()->selectRow (1);
    const auto url = urlOfRow (2, 1);

    auto& filters = library().getFilterOptions();
    filters.setFilter ("BPM", 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getLabel (0)->getText() == "BPM"; }));
    // Fetched again after each filter change, because the columns are rebuilt and the last one may
    // be another list.
    auto* last = columns().getLastList();
    EXPECT_EQ (last->getItemModel().getItem (last->getSelectedRow())->getUrl(), url);
    EXPECT_EQ (columns().getLabel (0)->getText(), "BPM");
    juce::StringArray path;
    // Starts at 1 to leave out the root column, which stands for no opened item.
    for (int i = 1; i < columns().getNumColumns(); ++i)
        path.add (columns().getColumnItem (i)->getName());
    EXPECT_EQ (path, juce::StringArray ({ "120 - 130", "Loops" })) << "through the tempo group and the folder";

    // No sample passes this filter, so the columns shrink to the root. Their return after clearing
    // shows that the sample was remembered while it could not be shown.
    filters.setFilter ("Sample Type", 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getNumColumns() == 1; }));

    filters.clearAllFilters();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getNumColumns() == 3; }));
    last = columns().getLastList();
    // Stops the test before getItem would be asked for row -1, which is what getSelectedRow gives
    // without a selection.
    ASSERT_EQ (last->getNumSelectedRows(), 1);
    EXPECT_EQ (last->getItemModel().getItem (last->getSelectedRow())->getUrl(), url);
}

TEST_F (BrowserColumns, RevealingAHiddenSampleClearsTheFilters)
{
    const auto hideLoops = [this] {
        library().getFilterOptions().setFilter ("Sample Type", 2);
        // Despite the lambda's name everything is hidden: the wait ends when even the root column
        // has no rows.
        return pumpMessagesUntil ([&] { return columns().getFirstList()->getItemModel().getNumRows() == 0; });
    };
    ASSERT_TRUE (hideLoops());
    columns().revealSample ("vendril:Alpha/Nowhere.wav");
    // Nothing is pumped after revealSample, so the filters and columns must be up to date when it
    // returns.
    EXPECT_TRUE (library().getFilterOptions().getActiveFilterNames().isEmpty());
    EXPECT_EQ (columns().getNumColumns(), 1) << "an unknown URL leaves the root column";
    EXPECT_EQ (columns().getFirstList()->getItemModel().getNumRows(), 2);

    // The first reveal cleared the filter, so it has to be set again.
    ASSERT_TRUE (hideLoops());
    const juce::String url ("vendril:Alpha/Loops/03drm120_a_1.wav");
    columns().revealSample (url);
    EXPECT_TRUE (library().getFilterOptions().getActiveFilterNames().isEmpty());
    ASSERT_EQ (columns().getNumColumns(), 3);
    auto* last = columns().getLastList();
    ASSERT_EQ (last->getNumSelectedRows(), 1);
    EXPECT_EQ (last->getItemModel().getItem (last->getSelectedRow())->getUrl(), url);
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (url));
}

// The screen's areas as fractions of its size; a shown userbank area takes 0.825 of its height
// from the list, and the prelisten area moves up by as much.
TEST (BrowserScreenLayout, AreasFollowTheScreensSize)
{
    struct Case
    {
        bool userbankShown;
        // Showing the userbank area takes 0.825 * 175, about 144 pixels: the list shrinks from 455
        // to 311 and the prelisten area moves from 560 to 416.
        juce::Rectangle<int> filter, list, prelisten;
    };
    for (const auto& c : { Case { false, { 2, 40, 496, 56 }, { 2, 105, 496, 455 }, { 2, 560, 496, 105 } },
                           Case { true, { 2, 40, 496, 56 }, { 2, 105, 496, 311 }, { 2, 416, 496, 105 } } })
    {
        BrowserScreen screen; // 500 x 700
        screen.getUserbankArea().setVisible (c.userbankShown);
        // Called by hand because changing a child's visibility does not lay out its parent again.
        screen.resized();
        EXPECT_EQ (screen.getFilterArea().getBounds(), c.filter);
        EXPECT_EQ (screen.getListArea().getBounds(), c.list);
        EXPECT_EQ (screen.getPrelistenArea().getBounds(), c.prelisten);
        // The same in both cases: hiding the area leaves its bounds as they are.
        EXPECT_EQ (screen.getUserbankArea().getBounds(), juce::Rectangle<int> (5, 526, 490, 175));
        EXPECT_EQ (screen.getListArea().getFolderContainer().getBounds(), c.list.withZeroOrigin());
    }
}
} // namespace

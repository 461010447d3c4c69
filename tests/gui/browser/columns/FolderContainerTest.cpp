/*
 * Drives a folder browser's columns straight from test code, with no window on screen, over two
 * small soundbanks written for each test. A concrete container fills in the virtual methods, and
 * the fixture connects it to a library and gives it a fixed size. Tests open the root first, then
 * folders below it, and then lay out the columns before they read bounds, labels, selections or
 * painted pixels. The last two tests remove a soundbank while its columns are open, once on the
 * same thread and once on another.
 */
#include "gui/browser/columns/FolderContainer.h"
#include "gui/look/Palette.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/support/MessagePump.h"

#include <thread>

namespace
{
/** Folders open the next column; samples open nothing. The row of `playingUrl` shows a pause sign. */
class Columns final : public FolderContainer
{
public:
    // The library must be connected first, because getRootItem() dereferences getLibrary() without
    // a check.
    explicit Columns (VendrilSampleLibrary& libraryToShow) { connectContainer (libraryToShow); }

    void openItem (VendrilLibraryItem::Ptr item) override { showItem (item, nullptr); }
    // Leaves are ignored here, so selecting a sample row keeps the last column the last one. The
    // next and previous tests rely on this when they preselect a row.
    void itemSelected (VendrilLibraryItem::Ptr item, LibraryItemListBoxModel&, const juce::SparseSet<int>&) override
    {
        if (! item->isLeaf())
            showItem (item, nullptr);
    }
    VendrilLibraryItem::Ptr getRootItem() override { return getLibrary()->getRootItem(); }
    int getRowHeightFor (int, int width) const override { return rowHeightForWidth (width); }
    int getHeaderHeightFor (int, int, int rowHeightForSize) const override { return rowHeightForSize; }
    std::unique_ptr<LibraryItemListBoxModel> createListModel (VendrilLibraryItem::Ptr item) override
    {
        return std::make_unique<LibraryItemListBoxModel> (*this, item);
    }
    // Compared on every call, so assigning playingUrl is enough to change what the next paint
    // shows.
    bool isPrelistening (const juce::String& url) const override { return url == playingUrl; }

    juce::String playingUrl;
};

class FolderColumns : public vendril::test::LibraryFixture
{
protected:
    void SetUp() override
    {
        vendril::test::TestSoundbank alpha ("Alpha", "9001-TEST");
        // Alpha has a deep branch for the layout and path tests, a folder of three samples for
        // wrapping and a folder of one for the smallest wrap. Beta gives the root a second child.
        for (const auto* path : { "A/B/C/01syn120_C_1.wav", "A/B/C/02syn120_a_1.wav", "Loops/01syn120_C_1.wav",
                                  "Loops/02bse120_a_1.wav", "Loops/03drm120_a_1.wav", "Solo/01prc100_a_1.wav" })
            alpha.addWav (path);
        vendril::test::TestSoundbank beta ("Beta", "9002-TEST");
        beta.addWav ("Other/01gtr100_a_1.wav");
        // An empty string means success; otherwise the error text appears in the failure message.
        ASSERT_EQ (add (alpha, "alpha.vendril"), "");
        ASSERT_EQ (add (beta, "beta.vendril"), "");
        columns = std::make_unique<Columns> (*library);
        // The expected numbers below depend on this size: 700 wide gives rows and headers of 20
        // pixels, which leaves 500 - 20 = 480 for each list.
        columns->setSize (700, 500);
    }

    // Closes the columns while the fixture still has the library they are connected to.
    void TearDown() override { columns.reset(); }

    VendrilLibraryItem::Ptr find (const juce::String& url) const { return library->findItemByUrl (url); }

    juce::StringArray shownUrls() const
    {
        juce::StringArray urls;
        for (int i = 0; i < columns->getNumColumns(); ++i)
            urls.add (columns->getColumnItem (i)->getUrl());
        return urls;
    }

    /** Opens the root and the folders of the path below it, one column each. */
    void openColumns (std::initializer_list<const char*> urls)
    {
        columns->openItem (library->getRootItem());
        for (const auto* url : urls)
            columns->showItem (find (url), nullptr);
        columns->layoutColumns (true);
    }

    std::unique_ptr<Columns> columns;
};

TEST_F (FolderColumns, RowHeightFollowsTheWidthUpToTwenty)
{
    // The pairs agree with a whole-number width / 35 capped at 20: 420 gives 12, 700 just reaches
    // the cap and 34 rounds down to 0.
    for (const auto& [width, expected] : std::vector<std::pair<int, int>> { { 700, 20 }, { 420, 12 }, { 1000, 20 }, { 34, 0 } })
        EXPECT_EQ (FolderContainer::rowHeightForWidth (width), expected) << width;
}

TEST_F (FolderColumns, ColumnsAndLabelsFollowTheLayoutRule)
{
    struct Case
    {
        std::vector<const char*> path;
        std::vector<std::pair<int, int>> expected; // x and width per column; -1 where the first column's text decides
    };
    // One pixel separates neighbours, so each x is the previous x plus its width plus 1: 116 + 45
    // + 1 = 162. The last of several columns ends at 700, as in 408 + 292, while a lone column
    // stops at 699. A fifth column leaves the last at 408 and takes its room from the one before:
    // 245 = 45 + 1 + 199.
    const std::vector<Case> cases {
        { {}, { { 0, 699 } } },
        { { "vendril:Alpha", "vendril:Alpha/A", "vendril:Alpha/A/B" }, { { 0, 115 }, { 116, 45 }, { 162, 245 }, { 408, 292 } } },
        { { "vendril:Alpha", "vendril:Alpha/A", "vendril:Alpha/A/B", "vendril:Alpha/A/B/C" },
          { { 0, 115 }, { 116, 45 }, { 162, 45 }, { 208, 199 }, { 408, 292 } } },
    };
    for (const auto& c : cases)
    {
        columns->openItem (library->getRootItem());
        for (const auto* url : c.path)
            columns->showItem (find (url), nullptr);
        columns->layoutColumns (true);

        for (int i = 0; i < (int) c.expected.size(); ++i)
        {
            const auto bounds = columns->getList (i)->getBounds();
            EXPECT_EQ (bounds, juce::Rectangle<int> (c.expected[(size_t) i].first, 20, c.expected[(size_t) i].second, 480)) << i;
            // The label is 21 high but the list starts at 20, so the two share one pixel row.
            EXPECT_EQ (columns->getLabel (i)->getBounds(), bounds.withY (0).withHeight (21)) << i;
        }
    }
}

TEST_F (FolderColumns, FewColumnsSizeTheFirstToItsWidestRow)
{
    for (const auto& path : std::vector<std::vector<const char*>> { { "vendril:Alpha" }, { "vendril:Alpha", "vendril:Alpha/Loops" } })
    {
        columns->openItem (library->getRootItem());
        for (const auto* url : path)
            columns->showItem (find (url), nullptr);
        columns->layoutColumns (true);

        auto widest = 0;
        for (auto* child : library->getRootItem()->getChildren())
            widest = juce::jmax (widest, columns->getList (0)->getItemModel().getItemWidth (*child));
        // Whole-number division makes the margin 6. With a widest row of 40, d is 46: the first
        // list is 45 wide and the second column starts at x 46, after the one pixel gap.
        const auto d = 20 / 3 + widest;
        ASSERT_GT (widest, 32) << "the name's width adds to 1.6 row heights";

        EXPECT_EQ (columns->getList (0)->getBounds(), juce::Rectangle<int> (0, 20, d - 1, 480));
        const auto last = columns->getLastList()->getBounds();
        EXPECT_EQ (last.getRight(), 700);
        if (path.size() == 1)
            EXPECT_EQ (last.getX(), d) << "the second of two columns takes all the rest";
        else
            EXPECT_EQ (columns->getList (1)->getBounds(), juce::Rectangle<int> (d, 20, last.getX() - d - 1, 480));
    }
}

TEST_F (FolderColumns, HeadersNameSamplesTitlesAndFolders)
{
    openColumns ({ "vendril:Alpha", "vendril:Alpha/A", "vendril:Alpha/A/B", "vendril:Alpha/A/B/C" });
    // The library supplies a title for the first column only, so the other headers must come from
    // what each column holds.
    ASSERT_EQ (library->getColumnTitles(), juce::StringArray ("Library Content"));
    const juce::StringArray expected { "Library Content", "Folders", "Folders", "Folders", "Samples" };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (columns->getLabel (i)->getText(), expected[i]) << i;
}

TEST_F (FolderColumns, ShowingAnItemPrunesToItsDeepestShownAncestor)
{
    struct Case
    {
        const char* item;
        juce::StringArray expected;
    };
    const std::vector<Case> cases {
        { "vendril:Alpha/A", { "", "vendril:Alpha", "vendril:Alpha/A" } },
        { "vendril:Alpha/Loops", { "", "vendril:Alpha", "vendril:Alpha/Loops" } },
        { "vendril:Beta/Other", { "", "vendril:Beta/Other" } },
    };
    for (const auto& c : cases)
    {
        openColumns ({ "vendril:Alpha", "vendril:Alpha/A", "vendril:Alpha/A/B" });
        // Counted after the four columns are open, as the base for the difference checked below.
        const auto before = columns->getChildren().size();
        columns->showItem (find (c.item), nullptr);
        auto urls = shownUrls();
        // The root's own URL is not under test, so it is blanked to match the first entry of each
        // case.
        urls.set (0, {});
        EXPECT_EQ (urls, c.expected) << c.item;
        // The count is net of the column that is opened. Beta/Other closes three columns below the
        // root and adds one, so 4 - 2 = 2 columns and six child components fewer.
        EXPECT_EQ (columns->getChildren().size(), before - 3 * (4 - c.expected.size())) << "list, label and tooltip of each closed column go";
    }
}

TEST_F (FolderColumns, OpeningAPathSelectsEachNextItem)
{
    columns->openItem (library->getRootItem());
    const auto sample = find ("vendril:Alpha/A/B/C/02syn120_a_1.wav");
    ASSERT_NE (sample, nullptr);
    // Only the root is open at this point, so openPath() has to open the four folders itself.
    columns->openPath (sample->getParent(), sample);

    // Entry i is the item selected in column i, which is the one that column i + 1 shows; the last
    // entry is the sample.
    const juce::StringArray path { "vendril:Alpha", "vendril:Alpha/A", "vendril:Alpha/A/B", "vendril:Alpha/A/B/C", sample->getUrl() };
    ASSERT_EQ (columns->getNumColumns(), 5);
    for (int i = 0; i < 5; ++i)
    {
        auto* list = columns->getList (i);
        ASSERT_EQ (list->getNumSelectedRows(), 1) << i;
        EXPECT_EQ (list->getItemModel().getItem (list->getSelectedRow())->getUrl(), path[i]) << i;
    }
}

TEST_F (FolderColumns, NextAndPreviousWrapInTheLastColumn)
{
    struct Case
    {
        const char* folder;
        int selected;
        bool next;
        int expected;
    };
    // A selected value of -1 means no row is selected. The results fit (row ± 1 + count) % count,
    // so previous without a selection in three rows gives (-1 - 1 + 3) % 3 = 1, not the last row.
    const std::vector<Case> cases {
        { "vendril:Alpha/Loops", -1, true, 0 },
        { "vendril:Alpha/Loops", -1, false, 1 },
        { "vendril:Alpha/Loops", 2, true, 0 },
        { "vendril:Alpha/Loops", 0, false, 2 },
        { "vendril:Alpha/Loops", 1, true, 2 },
        { "vendril:Alpha/Solo", -1, false, 0 },
        { "vendril:Alpha/Solo", 0, true, 0 },
    };
    for (const auto& c : cases)
    {
        // Reopening the columns drops the selection of the case before. The last list is fetched
        // afterwards because the earlier one may be gone.
        openColumns ({ "vendril:Alpha", c.folder });
        auto* last = columns->getLastList();
        if (c.selected >= 0)
            last->selectRow (c.selected);
        c.next ? columns->selectNextInLastColumn() : columns->selectPreviousInLastColumn();
        EXPECT_EQ (last->getNumSelectedRows(), 1) << c.folder << " " << c.selected;
        EXPECT_EQ (last->getSelectedRow(), c.expected) << c.folder << " " << c.selected << (c.next ? " next" : " previous");
    }
}

TEST_F (FolderColumns, NextAndPreviousLeaveAnEmptyColumnAlone)
{
    // Showing a sample directly gives it a column without rows. Neither call may select anything
    // there or fall back to the Solo column at index 2.
    openColumns ({ "vendril:Alpha", "vendril:Alpha/Solo", "vendril:Alpha/Solo/01prc100_a_1.wav" });
    ASSERT_EQ (columns->getNumColumns(), 4);
    columns->selectNextInLastColumn();
    columns->selectPreviousInLastColumn();
    EXPECT_EQ (columns->getLastList()->getNumSelectedRows(), 0);
    EXPECT_EQ (columns->getList (2)->getNumSelectedRows(), 0);
}

/** The colour at a point of one painted row, 200 x 20. */
juce::Colour paintedRow (LibraryItemListBoxModel& model, int row, juce::Point<int> probe)
{
    // The image starts transparent, so an opaque black pixel proves that the row painted it.
    juce::Image image (juce::Image::ARGB, 200, 20, true);
    juce::Graphics g (image);
    model.paintItem (row, g, 200, 20, false, false);
    return image.getPixelAt (probe.x, probe.y);
}

TEST_F (FolderColumns, RowsShowPlayOrPauseAndDimSamplesOfAMissingBank)
{
    openColumns ({ "vendril:Alpha", "vendril:Alpha/Loops" });
    auto& model = columns->getLastList()->getItemModel();
    const auto playing = model.getItem (1)->getUrl();
    columns->playingUrl = playing;

    // Icon of a 20 pixel row in 200: x 186 to 195, y 3.5 to 16.5. Between the pause bars
    // (x 189 to 192) only the play sign is filled; inside the first bar both are.
    const juce::Point<int> gap { 190, 10 }, bar { 187, 10 };
    const auto bright = Palette::highlightColour;
    EXPECT_EQ (paintedRow (model, 0, gap), bright);
    EXPECT_EQ (paintedRow (model, 1, gap), juce::Colours::black);
    EXPECT_EQ (paintedRow (model, 1, bar), bright);

    // The columns hold their items: the soundbank goes, the rows stay and dim.
    const auto alpha = library->getSoundbankByTitle ("Alpha");
    // The archive file goes as well as the library entry. Samples count as unusable here, whereas
    // the next test keeps the file and its row stays bright.
    ASSERT_TRUE (getArchiveFolder().getChildFile ("alpha.vendril").deleteFile());
    ASSERT_EQ (library->removeSoundbank ({ alpha->getId() }), "");
    library->rebuildTopItems();

    // The model reference is still valid because the column was never closed.
    EXPECT_EQ (model.getNumRows(), 3);
    EXPECT_EQ (model.getItem (2)->getUrl(), "vendril:Alpha/Loops/03drm120_a_1.wav");
    EXPECT_FALSE (isSampleUsable (*model.getItem (0), library.get()));
    EXPECT_EQ (paintedRow (model, 0, gap), bright.darker (0.4f));
    EXPECT_EQ (paintedRow (model, 1, bar), bright.darker (0.4f));
}

// The columns hold their items counted, so a soundbank that another thread removes from the
// library while its column paints leaves the rows as they were (the thread sanitizer build
// watches this one).
TEST_F (FolderColumns, ASoundbankRemovedOnAnotherThreadWhileItsColumnPaintsLeavesItsRows)
{
    openColumns ({ "vendril:Beta", "vendril:Beta/Other" });
    const auto beta = library->getSoundbankByTitle ("Beta");
    std::atomic<bool> removed { false };
    juce::String error;
    std::thread remover ([&] {
        error = library->removeSoundbank ({ beta->getId() });
        library->rebuildTopItems();
        // Set last, so the paint loop covers both the removal and the rebuild.
        removed = true;
    });

    juce::Image image (juce::Image::ARGB, columns->getWidth(), columns->getHeight(), true);
    int paints = 0;
    // The second condition guarantees one paint even if the other thread finishes first.
    while (! removed || paints == 0)
    {
        juce::Graphics g (image);
        columns->paintEntireComponent (g, false);
        ++paints;
    }
    // The error string is not atomic; joining first makes it safe to read.
    remover.join();
    ASSERT_EQ (error, "");
    // One child is left under the root once the rebuild has taken effect: Alpha.
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return library->getRootItem()->getChildren().size() == 1; }));

    auto& model = columns->getLastList()->getItemModel();
    ASSERT_EQ (model.getNumRows(), 1);
    EXPECT_EQ (model.getItem (0)->getUrl(), "vendril:Beta/Other/01gtr100_a_1.wav");
    EXPECT_EQ (paintedRow (model, 0, { 190, 10 }), Palette::highlightColour) << "its archive is still there";
}
} // namespace

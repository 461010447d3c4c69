#include "gui/browser/FolderListBoxModel.h"
#include "gui/look/Palette.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** A click of the left button with extra modifier keys (shift for a range), through the peer. */
void clickWithModifiers (juce::Component& component, juce::Point<int> at, juce::ModifierKeys extra)
{
    auto* peer = component.getPeer();
    const auto inPeer = peer->getComponent().getLocalPoint (&component, at).toFloat();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressed = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    // The keys held come from the keyboard's state, which the window system keeps apart.
    juce::ModifierKeys::currentModifiers = extra;
    peer->handleMouseEvent (source, inPeer, extra, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, inPeer, pressed, 1.0f, 0.0f, ++time);
    peer->handleMouseEvent (source, inPeer, extra, 0.0f, 0.0f, ++time);
    juce::ModifierKeys::currentModifiers = {};
}

/** Takes what is dropped on it. */
class DropTarget final : public juce::Component, public juce::DragAndDropTarget
{
public:
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails& details) override { dropped = details.description.toString(); }

    juce::String dropped;
};

/** The product with its editor on screen showing the browser, over a library of two soundbanks
    written by the test: "Alpha" ("Loops" with three samples, "Hundred" with 100, and "Deep" with
    a sample two folders down and one three down) and a second one with a long title (one sample), whose archive
    a test deletes while its samples are shown. */
class BrowserWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> (decliningDialogs());
        ASSERT_TRUE (product->openEditorWithoutDemo());
        editor = product->getEditor();

        TestSoundbank alpha ("Alpha", "9001-TEST");
        for (const auto* path : { "Loops/01syn120_C_1.wav", "Loops/02bse120_a_1.wav", "Loops/03drm120_a_1.wav" })
            alpha.addWav (path);
        for (int i = 0; i < 100; ++i)
            alpha.addWav ("Hundred/" + juce::String (i).paddedLeft ('0', 3) + "syn120_C_1.wav");
        alpha.addWav ("Deep/Inner/Most/01syn120_C_1.wav");
        alpha.addWav ("Deep/Inner/02syn120_C_1.wav");
        TestSoundbank gone (goneTitle, "9002-TEST");
        gone.addWav ("Kit/01gtr100_a_1.wav");
        const auto archives = home.getChildFile ("archives");
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (alpha.write (archives, "alpha.vendril"), progress), "");
        ASSERT_EQ (library().addSoundbank (gone.write (archives, "gone.vendril"), progress), "");

        auto& main = product->getMainComponent();
        main.switchToScreen (main.getBrowserScreen(), 0);
        library().rebuildTopItems();
        // The list shows the soundbanks once it has taken the library's change message.
        ASSERT_TRUE (pumpMessagesUntil ([this] {
            auto* list = columns().getList (0);
            return list != nullptr && list->getRowContainingPosition (10, rowPoint (0, 1).y) == 1;
        }));
    }

    void TearDown() override { product.reset(); }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    BrowserScreen& screen() const { return product->getMainComponent().getBrowserScreen(); }
    BrowserFolderContainer& columns() const { return screen().getListArea().getFolderContainer(); }
    BrowserPrelistenArea& prelisten() const { return screen().getPrelistenArea(); }

    /** A point in the row's text, or in its play icon (the left edge of the play sign, where the
        pause sign's first bar is), in the list. */
    juce::Point<int> rowPoint (int column, int row, bool playIcon = false) const
    {
        return playIcon ? iconProbe (column, row, false) : columns().getList (column)->getRowPosition (row, true).getCentre().withX (10);
    }

    /** A pixel wholly inside the icon's first pause bar, or (gap) inside the gap between the bars,
        which only the play sign fills. */
    juce::Point<int> iconProbe (int column, int row, bool gap) const
    {
        const auto bounds = columns().getList (column)->getRowPosition (row, true);
        const auto height = (float) bounds.getHeight();
        const auto iconWidth = 0.45f * height;
        const auto left = (float) bounds.getWidth() - iconWidth - 0.25f * height + (gap ? iconWidth / 3.0f : 0.0f);
        return bounds.getPosition() + juce::Point<int> ((int) std::ceil (left), juce::roundToInt (height / 2.0f));
    }

    /** Lets the columns finish their slide. */
    static void settle() { pumpPendingMessages (250); }

    void clickRow (int column, int row, bool playIcon = false)
    {
        auto& list = *columns().getList (column);
        const auto at = rowPoint (column, row, playIcon);
        ASSERT_TRUE (clickWhenUncovered (list, at)) << "column " << column << " stays covered";
        settle();
    }

    /** The window's pixel at the point of the list. */
    juce::Colour pixel (int column, juce::Point<int> inList) const
    {
        auto* list = columns().getList (column);
        const auto at = editor->getLocalPoint (list, inList);
        return editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (at.x, at.y);
    }

    bool renderUntil (bool loud, int blocks) { return product->renderUntil (loud, blocks); }

    static constexpr const char* goneTitle = "Gone Soundbank With A Title Longer Than Any Column";

    ScopedHome home;
    std::unique_ptr<InProcessProduct> product;
    VendrilPluginEditor* editor = nullptr;
};

TEST_F (BrowserWindow, ClicksOpenColumnsAndShiftClickHandsSamplesOverInRowOrder)
{
    EXPECT_EQ (columns().getList (0)->getItemModel().getItem (0)->getUrl(), "vendril:Alpha");
    EXPECT_EQ (columns().getList (0)->getItemModel().getItem (1)->getUrl(), "vendril:" + juce::String (goneTitle));

    clickRow (0, 0);
    ASSERT_EQ (columns().getNumColumns(), 2);
    EXPECT_EQ (columns().getColumnItem (1)->getUrl(), "vendril:Alpha");
    clickRow (1, 0);
    ASSERT_EQ (columns().getNumColumns(), 3);
    ASSERT_EQ (columns().getColumnItem (2)->getUrl(), "vendril:Alpha/Loops");

    clickRow (2, 2);
    clickWithModifiers (*columns().getList (2), rowPoint (2, 0), juce::ModifierKeys::shiftModifier);
    settle();

    juce::StringArray urls;
    juce::Array<juce::int64> ids;
    for (int row = 0; row < 3; ++row)
    {
        const auto item = columns().getList (2)->getItemModel().getItem (row);
        urls.add (item->getUrl());
        ids.add (item->getId());
    }
    EXPECT_EQ (urls[0], "vendril:Alpha/Loops/01syn120_C_1.wav");
    EXPECT_EQ (prelisten().getSelectedUrls(), urls);
    EXPECT_EQ (prelisten().getSelectedIds(), ids);
}

TEST_F (BrowserWindow, SamplesOfAMissingSoundbankAreDimmed)
{
    clickRow (0, 1);
    ASSERT_EQ (columns().getNumColumns(), 2);
    clickRow (1, 0);
    ASSERT_EQ (columns().getNumColumns(), 3);
    const auto icon = iconProbe (2, 0, false);
    EXPECT_EQ (pixel (2, icon), Palette::highlightColour);

    ASSERT_TRUE (home.getChildFile ("archives/gone.vendril").deleteFile());
    columns().getLastList()->repaint();
    EXPECT_EQ (pixel (2, icon), Palette::highlightColour.darker (0.4f));
}

TEST_F (BrowserWindow, ThePlayIconStartsAndStopsPrelistenOnTheOutput)
{
    auto& processor = product->getProcessor();
    processor.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (renderUntil (false, 1));

    clickRow (0, 0);
    ASSERT_EQ (columns().getNumColumns(), 2);
    clickRow (1, 0);
    ASSERT_EQ (columns().getNumColumns(), 3);
    const auto url = columns().getList (2)->getItemModel().getItem (1)->getUrl();
    const auto gap = iconProbe (2, 1, true), bar = iconProbe (2, 1, false);
    clickRow (2, 1, true);
    EXPECT_TRUE (prelisten().isPlaying());
    EXPECT_EQ (prelisten().getCurrentUrl(), url);
    EXPECT_TRUE (renderUntil (true, 2000)) << "the prelisten output stays silent";
    EXPECT_EQ (pixel (2, gap), pixel (2, gap.withY (columns().getList (2)->getRowPosition (1, true).getY()))) << "pause sign: row background between the bars";
    EXPECT_EQ (pixel (2, bar), Palette::highlightColour) << "pause sign";

    clickRow (2, 1, true);
    EXPECT_FALSE (prelisten().isPlaying());
    EXPECT_TRUE (renderUntil (false, 2000)) << "prelisten goes on";
    EXPECT_EQ (pixel (2, gap), Palette::highlightColour) << "play sign";
    processor.releaseResources();
}

TEST_F (BrowserWindow, DraggingAFolderDropsItsSampleUrls)
{
    DropTarget target;
    editor->addAndMakeVisible (target);
    target.setBounds (editor->getWidth() - 60, 0, 60, 40);

    clickRow (0, 0);
    ASSERT_EQ (columns().getNumColumns(), 2);
    auto* list = columns().getList (1);
    const auto from = rowPoint (1, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reachesThroughPeer (*list, from); })) << "column 1 stays covered";
    const auto to = list->getLocalPoint (&target, target.getLocalBounds().getCentre());

    auto* peer = list->getPeer();
    const auto inPeer = [&] (juce::Point<int> p) { return peer->getComponent().getLocalPoint (list, p).toFloat(); };
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (source, inPeer (from), {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, inPeer (from), pressed, 1.0f, 0.0f, ++time);
    for (int step = 1; step <= 10; ++step)
    {
        peer->handleMouseEvent (source, inPeer (from + (to - from) * step / 10), pressed, 1.0f, 0.0f, time += 20);
        pumpPendingMessages (5);
    }
    peer->handleMouseEvent (source, inPeer (to), {}, 0.0f, 0.0f, ++time);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return target.dropped.isNotEmpty(); }));

    const auto urls = juce::StringArray::fromTokens (target.dropped, "|", {});
    EXPECT_EQ (urls.size(), FolderListBoxModel::maxFolderDragChildren);
    EXPECT_EQ (urls[0], "vendril:Alpha/Hundred/000syn120_C_1.wav");
    EXPECT_EQ (urls[72], "vendril:Alpha/Hundred/072syn120_C_1.wav");
    editor->removeChildComponent (&target);
}

TEST_F (BrowserWindow, LeavingTheBrowserOrClosingTheWindowStopsPrelisten)
{
    for (const bool swipe : { true, false })
    {
        clickRow (0, 0);
        ASSERT_EQ (columns().getNumColumns(), 2);
        clickRow (1, 0);
        ASSERT_EQ (columns().getNumColumns(), 3);
        clickRow (2, 0, true);
        ASSERT_TRUE (prelisten().isPlaying());

        if (swipe)
        {
            dragThroughPeer (screen(), { 20, 5 }, { 40, 5 });
            EXPECT_FALSE (product->getMainComponent().isBrowserScreenShown());
        }
        else
        {
            product->closeEditor();
        }
        EXPECT_FALSE (prelisten().isPlaying()) << (swipe ? "swipe" : "close");

        editor = product->getEditor() != nullptr ? product->getEditor() : &product->openEditor();
        auto& main = product->getMainComponent();
        // A switch while the swipe's slide still runs is ignored, and on a loaded machine the slide
        // can outlast any fixed wait: ask until the browser is back.
        ASSERT_TRUE (pumpMessagesUntil ([&main] {
            main.switchToScreen (main.getBrowserScreen(), 0);
            return main.isBrowserScreenShown();
        }));
    }
}

/** A key press delivered to the window, as the window system delivers it. */
bool pressKey (juce::Component& component, int keyCode)
{
    return component.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
}

TEST_F (BrowserWindow, ArrowKeysMoveBetweenColumns)
{
    clickRow (0, 0);
    clickRow (1, 0);
    clickRow (2, 1);
    ASSERT_EQ (columns().getNumColumns(), 3);
    // Without a window manager the window has the keyboard while the pointer is over it, unless it
    // takes the input focus itself; it does both, so another window or a moved pointer cannot
    // take the keys away.
    juce::Desktop::setMousePosition (editor->getScreenBounds().getCentre());
    editor->getPeer()->grabFocus();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return columns().getList (2)->hasKeyboardFocus (true); }));

    struct Step
    {
        int key;
        int columnsAfter;
        int focusedAfter;
        int selectedInFocused; // the focused column's selected row, -1 for none
    };
    const std::vector<Step> steps {
        { juce::KeyPress::leftKey, 3, 1, 0 }, // leaves the samples, keeps the folder open
        { juce::KeyPress::leftKey, 2, 0, 0 }, // closes the folder's column
        { juce::KeyPress::leftKey, 2, 0, 0 }, // nothing left of the first column, still consumed
        { juce::KeyPress::rightKey, 3, 1, 0 }, // selects the first folder, which opens
        { juce::KeyPress::rightKey, 3, 2, 0 }, // the first sample
        { juce::KeyPress::rightKey, 3, 2, 0 }, // nothing right of the last column
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        EXPECT_TRUE (pressKey (*editor, step.key)) << i;
        settle();
        // Focus moves through the X server: on a loaded machine after the settling pump.
        pumpMessagesUntil ([&] {
            return columns().getNumColumns() == step.columnsAfter && columns().getList (step.focusedAfter)->hasKeyboardFocus (true);
        });
        ASSERT_EQ (columns().getNumColumns(), step.columnsAfter) << i;
        auto* focused = columns().getList (step.focusedAfter);
        EXPECT_TRUE (focused->hasKeyboardFocus (true)) << i;
        EXPECT_EQ (focused->getSelectedRow(), step.selectedInFocused) << i;
    }
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray ("vendril:Alpha/Loops/01syn120_C_1.wav"));
}

TEST_F (BrowserWindow, AClippedRowShowsInFullWhileTheMouseIsOverIt)
{
    clickRow (0, 0);
    clickRow (1, 2);
    clickRow (2, 0);
    clickRow (3, 0);
    ASSERT_EQ (columns().getNumColumns(), 5);

    auto* first = columns().getList (0);
    auto* peer = first->getPeer();
    const auto moveTo = [&] (juce::Component& component, juce::Point<int> at) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->getComponent().getLocalPoint (&component, at).toFloat(),
                                {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
    };
    auto& tooltip = first->getHoverTooltip();

    moveTo (*first, rowPoint (0, 0));
    EXPECT_FALSE (tooltip.isVisible()) << "the soundbank title fits";

    moveTo (*columns().getLastList(), rowPoint (4, 0));
    moveTo (*first, rowPoint (0, 1));
    ASSERT_TRUE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getRow(), 1);
    const auto rowHeight = columns().getRowHeight();
    const auto width = first->getItemModel().getItemWidth (*first->getItemModel().getItem (1));
    EXPECT_GT (width, first->getWidth());
    EXPECT_EQ (tooltip.getBounds(), juce::Rectangle<int> (first->getX(), rowHeight + columns().getHeaderHeight(), width, rowHeight + 2));

    moveTo (*columns().getLastList(), rowPoint (4, 0));
    EXPECT_FALSE (tooltip.isVisible()) << "leaving the column hides it";
}

TEST_F (BrowserWindow, RevealingASampleFromTheLoopViewShowsItInTheBrowser)
{
    auto& main = product->getMainComponent();
    main.switchToScreen (main.getSpoolviewScreen(), 0);
    library().getFilterOptions().setFilter ("Sample Type", 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getFirstList()->getItemModel().getNumRows() == 0; }));

    // The filters' clearing and the selection are the headless tests' part; here the screen.
    const juce::String url ("vendril:Alpha/Deep/Inner/Most/01syn120_C_1.wav");
    columns().revealSample (url);
    EXPECT_TRUE (main.isBrowserScreenShown());
    auto* last = columns().getLastList();
    EXPECT_EQ (columns().getNumColumns(), 5);
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (url));
    EXPECT_TRUE (last->hasKeyboardFocus (true));
}

/** Whether each channel of the two colours differs by at most one step. */
bool nearlyEqual (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1 && std::abs (a.getBlue() - b.getBlue()) <= 1;
}

TEST_F (BrowserWindow, FourColumnsWithAPrelistenedRowShowThePaletteColours)
{
    clickRow (0, 0);
    clickRow (1, 2);
    clickRow (2, 0);
    ASSERT_EQ (columns().getNumColumns(), 4);
    auto& model = columns().getList (3)->getItemModel();
    int sampleRow = 0;
    while (sampleRow < model.getNumRows() && ! model.getItem (sampleRow)->isLeaf())
        ++sampleRow;
    ASSERT_LT (sampleRow, model.getNumRows());
    clickRow (3, sampleRow, true);
    ASSERT_TRUE (prelisten().isPlaying());

    auto* list = columns().getList (3);
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    keepScreenshot (shot, "browser-columns");

    const auto at = [&] (juce::Component& component, juce::Point<int> point) {
        const auto inEditor = editor->getLocalPoint (&component, point);
        return shot.getPixelAt (inEditor.x, inEditor.y);
    };
    const auto rowTop = list->getRowPosition (sampleRow, true).getTopLeft();
    const auto background = at (*list, { 10, list->getHeight() - 3 });

    EXPECT_EQ (at (*list, iconProbe (3, sampleRow, false)), Palette::highlightColour) << "pause bar";
    EXPECT_TRUE (nearlyEqual (at (*list, rowTop.translated (2, 0)), background.overlaidWith (Palette::highlightBrightColour)))
        << "selected row: " << at (*list, rowTop.translated (2, 0)).toString();
    auto& header = *columns().getLabel (3);
    EXPECT_EQ (at (header, { header.getWidth() - 3, 1 }), Palette::highlightDimColour) << "header";
}
} // namespace

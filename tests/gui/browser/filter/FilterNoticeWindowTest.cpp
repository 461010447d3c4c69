#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ServerScreen.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

constexpr const char* noticeTitle = "Applying Filters...";

/** The product's editor on screen, centred on the display, showing the browser over a library of 10,000 samples: a
    soundbank "Alpha" of four samples, copied 2,499 times over in the database. The pointer stays
    off the windows, so that nothing but the program itself changes the screen. */
class FilterNoticeWindow : public ::testing::Test
{
protected:
    static constexpr int librarySize = 10000;

    void SetUp() override
    {
        VendrilSettings::getInstance()->getPropertiesFile().setValue (VendrilPlayerInstance::firstStartKey, true);
        product = std::make_unique<InProcessProduct>();
        instance().setDemoSoundbankLocator ([] { return juce::File(); });
        // In a window of its own, as the Standalone shows it, centred on the display as the notice
        // is: the notice then covers part of the editor.
        editor = &product->openEditor();
        editor->removeFromDesktop();
        window = std::make_unique<juce::DocumentWindow> ("Vendril 2", juce::Colours::black, juce::DocumentWindow::allButtons, false);
        window->setContentNonOwned (editor, true);
        window->setCentrePosition (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());
        window->setVisible (true);
        window->addToDesktop();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun() && ! library().isUpdatingTables(); }, 20000));

        TestSoundbank alpha ("Alpha", "9001-TEST");
        for (const auto* path : { "Loops/01syn120_C_1.wav", "Loops/02bse120_a_1.wav", "Loops/03drm90_a_1.wav", "Loops/04syn140_C_1.wav" })
            alpha.addWav (path);
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        // One statement, so one transaction: the copies differ in name and URL only.
        DatabaseProbe db { SQLiteDatabase() };
        ASSERT_TRUE (db.run ("WITH RECURSIVE copy (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM copy WHERE n < 2499) "
                             "INSERT INTO Sample (name, url, soundbankId, parentId, instrAbbr, bpm, bpmGroup, key, sampleType, folderType, rating) "
                             "SELECT printf ('%04d', n) || name, url || n, soundbankId, parentId, instrAbbr, bpm, bpmGroup, key, sampleType, "
                             "folderType, rating FROM Sample, copy"));
        ASSERT_EQ (db.queryInt ("SELECT COUNT(*) FROM Sample"), librarySize);

        auto& main = product->getMainComponent();
        main.switchToScreen (main.getBrowserScreen(), 0);
        library().rebuildTopItems();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return firstColumn().contains ("Alpha"); }));
        pumpPendingMessages (200);
    }

    void TearDown() override
    {
        window.reset();
        product.reset();
    }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    LibraryFilterArea& area() const { return product->getMainComponent().getBrowserScreen().getFilterArea(); }

    juce::StringArray firstColumn() const
    {
        juce::StringArray names;
        if (auto* list = product->getMainComponent().getBrowserScreen().getListArea().getFolderContainer().getList (0))
            for (int row = 0; row < list->getItemModel().getNumRows(); ++row)
                names.add (list->getItemModel().getItem (row)->getName());
        return names;
    }

    /** What the X server shows in the screen area, as an image. */
    static juce::Image serverPicture (juce::Rectangle<int> screenArea)
    {
        const auto shown = grabServerScreen (screenArea.getX(), screenArea.getY(), screenArea.getWidth(), screenArea.getHeight());
        juce::Image picture (juce::Image::RGB, juce::jmax (1, shown.width), juce::jmax (1, shown.height), true);
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                picture.setPixelAt (x, y, juce::Colour (shown.at (x, y)));
        return picture;
    }

    /** The share of the screen area (in screen coordinates, inside the editor) whose pixels on the
        X server are the ones the editor draws there. */
    double shareShowingTheEditor (juce::Rectangle<int> screenArea) const
    {
        const auto shown = serverPicture (screenArea);
        const auto drawn = editor->createComponentSnapshot (editor->getLocalArea (nullptr, screenArea));
        if (shown.getBounds() != drawn.getBounds())
            return 0.0;

        int same = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                same += isNearColour (shown.getPixelAt (x, y), drawn.getPixelAt (x, y).withAlpha (1.0f), 8) ? 1 : 0;
        return (double) same / (shown.getWidth() * shown.getHeight());
    }

    ScopedHome home;
    ScopedPointerAway pointerAway;
    std::unique_ptr<InProcessProduct> product;
    VendrilPluginEditor* editor = nullptr;
    std::unique_ptr<juce::DocumentWindow> window;
};

// After a filter change the notice leaves the screen with the filtered tree, although no input
// event follows the click that chose the filter.
TEST_F (FilterNoticeWindow, LeavesTheScreenOnceTheFilteredTreeIsReadyWithoutInput)
{
    auto& bpm = area().getButton ("BPM");
    clickThroughPeer (bpm, bpm.getLocalBounds().getCentre());

    juce::Rectangle<int> noticeArea;
    ASSERT_TRUE (pumpMessagesUntil (
        [&] {
            if (auto* notice = findAlertWindow (noticeTitle))
                noticeArea = notice->getScreenBounds();
            return ! noticeArea.isEmpty();
        },
        3000));
    const auto covered = noticeArea.getIntersection (editor->getScreenBounds());
    ASSERT_FALSE (covered.isEmpty()) << "the notice " << noticeArea.toString() << " lies beside the editor " << editor->getScreenBounds().toString();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return firstColumn().contains ("120 - 130"); }, 20000)) << firstColumn().joinIntoString (",");
    const auto ready = juce::Time::getMillisecondCounter();
    pumpMessagesUntil ([&] { return findAlertWindow (noticeTitle) == nullptr && shareShowingTheEditor (covered) > 0.99; }, 500);
    const auto waited = juce::Time::getMillisecondCounter() - ready;

    EXPECT_EQ (findAlertWindow (noticeTitle), nullptr);
    EXPECT_GT (shareShowingTheEditor (covered), 0.99) << "after " << (int) waited << " ms, where the notice was, the screen shows "
                                                      << "something other than the editor's own drawing";
    keepScreenshot (serverPicture (editor->getScreenBounds()), "filter-notice-gone");
}
} // namespace

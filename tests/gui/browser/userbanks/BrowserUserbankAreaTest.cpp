#include "gui/browser/userbanks/BrowserUserbankArea.h"

#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/look/Palette.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/soundbank/DemoSoundbank.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::clickThroughPeer;
using vendril::test::DatabaseProbe;
using vendril::test::InProcessProduct;
using vendril::test::keepScreenshot;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::ScopedHome;
using vendril::test::ScriptedDialogService;

/** The userbank area on the browser screen of an open editor, over a library holding the demo
    soundbank, with the keys filled from it as a first start fills them. */
class UserbankArea : public ::testing::Test
{
protected:
    UserbankArea()
    {
        // The program's first start: the demo is imported, the keys are filled from it, and the
        // introduction is declined.
        const auto demo = home.getChildFile ("Vendril 2 Demo.vendril");
        vendril::tools::writeDemoSoundbank (demo);
        instance().setDemoSoundbankLocator ([demo] { return demo; });
        dialogs().script (false);
        product.openEditor();
        pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun() && instance().getEngine().countLoadedLoops() > 0; }, 20000);

        // The browser screen's own area, connected with the screens and shown by its toggle.
        auto& screen = product.getMainComponent().getBrowserScreen();
        product.getMainComponent().switchToScreen (screen, 0);
        pumpPendingMessages (300);
        auto& toggle = screen.getPrelistenArea().getUserbankToggle();
        clickThroughPeer (toggle, toggle.getLocalBounds().getCentre());
        pumpPendingMessages();
    }

    ScriptedDialogService& dialogs() { return dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService()); }
    VendrilPlayerInstance& instance() { return product.getProcessor().getPlayerInstance(); }
    VendrilLibraryDatabase& library() { return dynamic_cast<VendrilLibraryDatabase&> (instance().getLibraryDatabase()); }
    BrowserUserbankArea& area() { return product.getMainComponent().getBrowserScreen().getUserbankArea(); }
    UserbankFolderContainer& container() { return area().getContainer(); }

    /** A right click in a column, on a row or (row −1) below the rows; returns the menu's ids. */
    juce::String rightClick (int column, int row)
    {
        auto& list = *container().getList (column);
        const auto at = row >= 0 ? list.getRowPosition (row, true).getCentre() : juce::Point<int> (list.getWidth() / 2, list.getHeight() - 3);
        if (! pumpMessagesUntil ([&] { return reachesThroughPeer (list, at); }))
            return "(column " + juce::String (column) + " stays covered)";
        auto* peer = list.getPeer();
        const auto inPeer = peer->getComponent().getLocalPoint (&list, at).toFloat();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        auto time = juce::Time::currentTimeMillis();
        const auto before = dialogs().getRequests ("menu").size();
        peer->handleMouseEvent (source, inPeer, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (source, inPeer, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, ++time);
        peer->handleMouseEvent (source, inPeer, {}, 0.0f, 0.0f, ++time);
        pumpPendingMessages();
        const auto menus = dialogs().getRequests ("menu");
        return menus.size() > before ? menus.back().text : juce::String ("(no menu)");
    }

    void click (int column, int row)
    {
        auto& list = *container().getList (column);
        const auto at = list.getRowPosition (row, true).getCentre();
        ASSERT_TRUE (clickWhenUncovered (list, at)) << "column " << column << " stays covered";
        pumpPendingMessages();
    }

    juce::StringArray rows (const juce::String& sql) { return DatabaseProbe (library().getDatabase()).queryStrings (sql); }

    juce::String keyFileName (int key)
    {
        return instance().getEngine().getDispatcher().getParameter ("loop" + juce::String (key) + ".fileName")->getValue()->getAsString();
    }

    void clearKeys()
    {
        for (int key = 0; key < VendrilEngine::numLoops; ++key)
            instance().getEngine().getDispatcher().getParameter ("loop" + juce::String (key) + ".fileName")->getValue()->setFromString ({});
    }

    ScopedHome home;
    InProcessProduct product { [] { return std::make_unique<ScriptedDialogService>(); } };
};

// Folders are made and renamed through text questions; the keyboard becomes a userbank holding
// the keys' samples, whose prepared audio goes to the render cache; the menu offers what the
// clicked row and the keys allow.
TEST_F (UserbankArea, MenusFollowTheRowsAndCreateRenameAndStore)
{
    ASSERT_GT (instance().getEngine().countLoadedLoops(), 0);
    // Prepared, the processor's keys prepare their samples, which only storing a userbank puts
    // into the render cache: only what is rendered by then, so the store waits for the renders (a
    // key's loaded sample is listed well before its rendered one).
    auto& samples = instance().getEngine().getSampleManager();
    product.getProcessor().prepareToPlay (44100.0, 512);
    ASSERT_TRUE (pumpMessagesUntil ([&samples] { return samples.getNumListedSamples() > 0 && samples.getPreparationThread().getNumQueuedJobs() == 0; }, 60000));
    const auto cache = samples.getCacheFolder();
    const auto cacheFiles = [&cache] { return cache.findChildFiles (juce::File::findFiles, true).size(); };
    const auto key0 = keyFileName (0);
    ASSERT_TRUE (key0.startsWith ("vendril:Vendril 2 Demo/"));

    dialogs().script (100);
    dialogs().script (juce::String ("Drums"));
    EXPECT_EQ (rightClick (0, -1), "103 100");
    EXPECT_EQ (rows ("SELECT name FROM UserbankFolder").joinIntoString ("|"), "Drums");
    const auto asked = dialogs().getRequests ("text");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Create Folder");
    EXPECT_EQ (asked[0].text, "Please enter a name for your new folder");
    EXPECT_EQ (asked[0].buttons, juce::StringArray ("folderName", ""));

    dialogs().script (101);
    dialogs().script (juce::String ("Beats"));
    EXPECT_EQ (rightClick (0, 0), "101 102 103 100");
    EXPECT_EQ (dialogs().getRequests ("text").back().buttons, juce::StringArray ("folderName", "Drums"));
    EXPECT_EQ (rows ("SELECT name FROM UserbankFolder").joinIntoString ("|"), "Beats");

    click (0, 0);
    ASSERT_EQ (container().getNumColumns(), 2);
    EXPECT_EQ (cacheFiles(), 0);
    dialogs().script (103);
    dialogs().script (juce::String ("Set 1"));
    EXPECT_EQ (rightClick (1, -1), "103 100");
    EXPECT_EQ (dialogs().getRequests ("text").back().title, "Save As Userbank");
    EXPECT_EQ (dialogs().getRequests ("text").back().buttons[0], "userbankName");
    EXPECT_EQ (rows ("SELECT name FROM Userbank").joinIntoString ("|"), "Set 1");
    const auto state = rows ("SELECT stateXml FROM Userbank").joinIntoString ("");
    EXPECT_TRUE (state.contains (key0)) << state;

    EXPECT_TRUE (pumpMessagesUntil ([&cacheFiles] { return cacheFiles() > 0; }, 20000)) << cache.getFullPathName();

    // A folder with children can be renamed but not deleted.
    dialogs().script (0);
    EXPECT_EQ (rightClick (0, 0), "101 103 100");

    // Without a loaded key nothing stores the keyboard.
    clearKeys();
    dialogs().script (0);
    EXPECT_EQ (rightClick (0, -1), "100");
    EXPECT_EQ (dialogs().getNumUnusedAnswers(), 0u);
}

// Names the library refuses are shown with its reason and write nothing.
TEST_F (UserbankArea, RefusedNamesAreShownAndWriteNothing)
{
    ASSERT_EQ (library().getUserbankRoot()->createFolder ("Beats"), "");
    container().openItem (container().getRootItem());

    for (const char* name : { "", "  ", "beats" })
    {
        dialogs().script (100);
        dialogs().script (juce::String (name));
        rightClick (0, -1);
    }
    const auto messages = dialogs().getRequests ("message");
    ASSERT_EQ (messages.size(), 3u);
    EXPECT_EQ (messages[0].title, "Create Folder");
    EXPECT_EQ (messages[0].text, "You must enter a name for your new folder");
    EXPECT_EQ (messages[1].text, messages[0].text);
    EXPECT_TRUE (messages[2].text.isNotEmpty());
    EXPECT_EQ (rows ("SELECT name FROM UserbankFolder").joinIntoString ("|"), "Beats");

    dialogs().script (103);
    dialogs().script (juce::String());
    rightClick (0, -1);
    EXPECT_EQ (dialogs().getRequests ("message").size(), 4u);
    EXPECT_TRUE (rows ("SELECT name FROM Userbank").isEmpty());
}

// A userbank row offers update and delete; a user sample's row shows its source in the library
// browser.
TEST_F (UserbankArea, UpdateDeleteAndShowInBrowser)
{
    auto root = library().getUserbankRoot();
    ASSERT_EQ (root->createUserbank ("Set 1", instance().getEngine().getDispatcher()), "");
    container().openItem (container().getRootItem());
    const auto key0 = keyFileName (0);
    ASSERT_TRUE (key0.isNotEmpty());

    click (0, 0);
    ASSERT_EQ (container().getNumColumns(), 2);
    dialogs().script (106);
    EXPECT_EQ (rightClick (1, 0), "106");
    auto& browser = product.getMainComponent().getBrowserScreen().getListArea().getFolderContainer();
    ASSERT_TRUE (pumpMessagesUntil ([&browser, &key0] {
        auto* last = browser.getLastList();
        return last != nullptr && last->getNumSelectedRows() == 1 && last->getItemModel().getItem (last->getSelectedRow())->getUrl() == key0;
    }));

    instance().getEngine().getDispatcher().getParameter ("loop0.fileName")->getValue()->setFromString ({});
    dialogs().script (104);
    dialogs().script (true);
    EXPECT_EQ (rightClick (0, 0), "104 105 103 100");
    const auto question = dialogs().getRequests ("question").back();
    EXPECT_EQ (question.title, "Update Userbank");
    EXPECT_EQ (question.text, "Do you really want to overwrite the userbank 'Set 1' with the current content of they keyboard?");
    EXPECT_FALSE (rows ("SELECT stateXml FROM Userbank").joinIntoString ("").contains (key0));

    dialogs().script (105);
    dialogs().script (true);
    rightClick (0, 0);
    EXPECT_EQ (dialogs().getRequests ("question").back().text, "Do you really want to permanently delete the userbank 'Set 1'?");
    EXPECT_TRUE (rows ("SELECT name FROM Userbank").isEmpty());
    EXPECT_EQ (container().getList (0)->getItemModel().getNumRows(), 0);
    EXPECT_EQ (container().getNumColumns(), 1);
}

// Dragged rows describe userbanks and user samples; folders are left out, and folders alone give
// no drag.
TEST_F (UserbankArea, DragDescriptionsSkipFolders)
{
    ASSERT_GT (instance().getEngine().countLoadedLoops(), 0);
    auto root = library().getUserbankRoot();
    ASSERT_EQ (root->createFolder ("A Folder"), "");
    ASSERT_EQ (root->createUserbank ("Set 1", instance().getEngine().getDispatcher()), "");
    container().openItem (container().getRootItem());
    auto& model = container().getList (0)->getItemModel();
    ASSERT_EQ (model.getNumRows(), 2);

    juce::SparseSet<int> both;
    both.addRange ({ 0, 2 });
    EXPECT_EQ (model.getDragSourceDescription (both).toString(), model.getItem (1)->getUrl());
    EXPECT_TRUE (model.getItem (1)->getUrl().startsWith ("userbank:"));
    juce::SparseSet<int> folderOnly;
    folderOnly.addRange ({ 0, 1 });
    EXPECT_EQ (model.getDragSourceDescription (folderOnly).toString(), "");

    click (0, 1);
    auto& samples = container().getList (1)->getItemModel();
    ASSERT_GT (samples.getNumRows(), 1);
    juce::SparseSet<int> two;
    two.addRange ({ 0, 2 });
    EXPECT_EQ (samples.getDragSourceDescription (two).toString(), samples.getItem (0)->getUrl() + "|" + samples.getItem (1)->getUrl());
}

// The area in its colours: the title band in the panel colour above the black browser.
TEST_F (UserbankArea, ShowsItsTitleBand)
{
    EXPECT_TRUE (area().isShowing());
    EXPECT_TRUE (product.getMainComponent().getBrowserScreen().getPrelistenArea().getUserbankToggle().getToggleState());
    ASSERT_EQ (library().getUserbankRoot()->createFolder ("Drums"), "");
    ASSERT_EQ (library().getUserbankRoot()->createUserbank ("Set 1", instance().getEngine().getDispatcher()), "");
    container().openItem (container().getRootItem());
    pumpPendingMessages (400);
    const auto shot = area().createComponentSnapshot (area().getLocalBounds());
    keepScreenshot (shot, "userbanks");
    const int band = area().getWidth() / 28;
    EXPECT_EQ (shot.getPixelAt (area().getWidth() - 10, band / 2), Palette::panelColour);
    EXPECT_EQ (shot.getPixelAt (0, band / 2), Palette::greyColour);
}
} // namespace

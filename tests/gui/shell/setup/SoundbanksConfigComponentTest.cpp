/*
 * Drives the "Manage Soundbanks" page with real clicks and drops against the product's own
 * library, while a scripted service answers the dialogs. A test queues its answers with script(),
 * triggers an operation and calls finish(), which pumps messages until the tasks it started are
 * done. Only then are the results read: the requests the service recorded, the library's list, the
 * table and, through a probe, the database itself. The answers must be queued before the click, in
 * the order in which the dialogs will ask.
 */
#include "gui/shell/setup/SoundbanksConfigComponent.h"

#include "gui/look/Palette.h"

#include "library/database/VendrilLibraryDatabase.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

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
using vendril::test::TestSoundbank;

/** The page of "Manage Soundbanks" on the desktop, over the product's library, with scripted
    dialogs. */
class SoundbankPage : public ::testing::Test
{
protected:
    SoundbankPage()
    {
        product.openEditor (false);
        // The second argument makes the call synchronous, so the page is already the newest dialog
        // on the next line.
        product.getProcessor().getPlayerInstance().getCommandManager().invokeDirectly (20005, false);
        page = dynamic_cast<SoundbanksConfigComponent*> (dialogs().getDialogs().back().get());
        // On the desktop the page gets a peer of its own, which the clicks and the drags are sent
        // through.
        page->addToDesktop (0);
        page->setVisible (true);

        // The library's own start-up work is no part of what the tests look at.
        finish();
        // Start-up may already have recorded tasks. If there were two, taskTitles() would begin at
        // index 2 and show only what the test caused.
        tasksBefore = dialogs().getRequests ("task").size();
    }

    // The page belongs to the dialog service's list, so it is only taken off the desktop here and
    // not deleted. This body runs before the members are destroyed, while the page still exists.
    ~SoundbankPage() override
    {
        if (page != nullptr)
            page->removeFromDesktop();
    }

    ScriptedDialogService& dialogs() { return dynamic_cast<ScriptedDialogService&> (product.getGui().getDialogService()); }
    VendrilLibraryDatabase& library() { return dynamic_cast<VendrilLibraryDatabase&> (product.getProcessor().getPlayerInstance().getLibraryDatabase()); }

    /** A small archive of a soundbank with one sample, in the home folder. */
    juce::File writeBank (const juce::String& title, const juce::String& fileName)
    {
        TestSoundbank bank (title);
        // One sample for each soundbank lets the tests predict the rows in the Sample table: two
        // soundbanks, two rows.
        bank.addWav ("Drums/kick.wav");
        return bank.write (home.getChildFile ("archives"), fileName);
    }

    // Writes plain text under an archive's name, so the file exists and has the right extension
    // but fails when the library reads it.
    juce::File writeBroken (const juce::String& fileName)
    {
        const auto file = home.getChildFile ("archives").getChildFile (fileName);
        file.replaceWithText ("not an archive");
        return file;
    }

    // Goes straight to the library, past the chooser, the terms and the page. The table is not
    // refreshed by this, so callers follow it with updateContent(). An empty string from
    // addSoundbank() means success.
    void addDirectly (const juce::File& archive)
    {
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (archive, progress), juce::String());
    }

    juce::StringArray titles()
    {
        juce::StringArray found;
        for (int i = 0; i < library().getNumSoundbanks(); ++i)
            found.add (library().getSoundbank (i)->getTitle());
        return found;
    }

    // Only the tasks begun since the fixture was set up, in the order in which they started.
    juce::StringArray taskTitles()
    {
        juce::StringArray found;
        const auto tasks = dialogs().getRequests ("task");
        for (auto i = tasksBefore; i < tasks.size(); ++i)
            found.add (tasks[i].title);
        return found;
    }

    /** Lets the operation run until every task it started is done and nothing is left to answer. */
    void finish()
    {
        // Gives the click time to start its first task. Without it the two counts below could be
        // equal at once, before anything had begun.
        pumpPendingMessages (100);
        // Both counts are read anew on each pass, so a task that starts another one extends the
        // wait.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return dialogs().getNumCompletedTasks() == (int) dialogs().getRequests ("task").size(); }, 20000));
        pumpPendingMessages (100);
        // An answer left over means that a dialog the test expected never asked, so this fails
        // even if the end result looks right.
        EXPECT_EQ (dialogs().getNumUnusedAnswers(), 0u);
    }

    void click (juce::Button& button) { clickThroughPeer (button, button.getLocalBounds().getCentre()); }

    juce::Button& button (const juce::String& name)
    {
        for (auto* child : page->getChildren())
            if (child->getName() == name)
                return *dynamic_cast<juce::Button*> (child);
        throw std::runtime_error ("no button " + name.toStdString());
    }

    /** The centre of a cell of the table, in the table. */
    juce::Point<int> cellCentre (int row, int columnId)
    {
        auto& table = page->getTable();
        // The table wants the column before the row, the reverse of this helper. With `true` the
        // position is relative to the table component, header and scrolling included, as a click
        // needs it.
        return table.getCellPosition (columnId, row, true).getCentre();
    }

    static bool recordEarlierStart()
    {
        VendrilSettings::getInstance()->getPropertiesFile().setValue (VendrilPlayerInstance::firstStartKey, true);
        return true;
    }

    // Members are built from top to bottom: the home, the key stored in it, then the product that
    // reads both.
    ScopedHome home;
    const bool startedBefore = recordEarlierStart();
    InProcessProduct product { [] { return std::make_unique<ScriptedDialogService>(); } };
    SoundbanksConfigComponent* page = nullptr;
    size_t tasksBefore = 0;
};

// "Manage Soundbanks" shows the page at 650 × 300 with its four columns, ready to use.
TEST_F (SoundbankPage, ManageSoundbanksShowsTheInitialisedPage)
{
    const auto shown = dialogs().getRequests ("dialog");
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Manage Soundbanks");
    EXPECT_EQ (page->getWidth(), 650);
    EXPECT_EQ (page->getHeight(), 300);

    auto& header = page->getTable().getHeader();
    juce::StringArray columns;
    // Walks the visible columns by position, so the test covers their order as well as their
    // names.
    for (int i = 0; i < header.getNumColumns (true); ++i)
        columns.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));
    EXPECT_EQ (columns.joinIntoString ("|"), "Status|Name|RND|Location");

    addDirectly (writeBank ("Alpha", "a.vendril"));
    page->getTable().updateContent();
    EXPECT_EQ (page->getTable().getNumRows(), 1);
    EXPECT_EQ (SoundbankTableModel::getCellText (*library().getSoundbank (0), SoundbankTableModel::statusColumn), "installed");
}

// A missing soundbank's state reads "missing" in the highlight colour on the panel colour; a
// present one's does not.
TEST_F (SoundbankPage, ShowsAMissingSoundbankInTheHighlightColour)
{
    addDirectly (writeBank ("Alpha", "a.vendril"));
    const auto beta = writeBank ("Beta", "b.vendril");
    addDirectly (beta);
    // Only the file goes; the soundbank stays in the library, which is what makes it "missing"
    // rather than removed.
    beta.deleteFile();
    page->getTable().updateContent();
    EXPECT_EQ (SoundbankTableModel::getCellText (*library().getSoundbankByTitle ("Beta"), SoundbankTableModel::statusColumn), "missing");

    const auto shot = page->createComponentSnapshot (page->getLocalBounds());
    keepScreenshot (shot, "soundbanks");
    // Counts the pixels of a row's status cell that have exactly the highlight colour. The cell is
    // converted from the table to the page, since the snapshot shows the page. Smoothed edges of
    // letters are blended with the background and do not count, hence the low threshold of 5.
    const auto countHighlight = [&] (int row) {
        const auto cell = page->getLocalArea (&page->getTable(), page->getTable().getCellPosition (SoundbankTableModel::statusColumn, row, true));
        int count = 0;
        for (int y = cell.getY(); y < cell.getBottom(); ++y)
            for (int x = cell.getX(); x < cell.getRight(); ++x)
                count += shot.getPixelAt (x, y) == Palette::highlightColour ? 1 : 0;
        return count;
    };
    EXPECT_GT (countHighlight (1), 5);
    EXPECT_EQ (countHighlight (0), 0);
    const auto background = page->getLocalArea (&page->getTable(), page->getTable().getCellPosition (SoundbankTableModel::nameColumn, 1, true));
    // A corner of the name cell, 3 pixels from the right and 2 from the top, where the short title
    // does not reach.
    EXPECT_EQ (shot.getPixelAt (background.getRight() - 3, background.getY() + 2), Palette::panelColour);
}

// One selection and what it should enable. `rows` must be ascending and without gaps, since only
// its first and last entries are used to select. `secondMissing` deletes the archive of "Beta",
// which is row 1.
struct EnableCase
{
    const char* name;
    std::vector<int> rows;
    bool secondMissing;
    bool removeEnabled, exportEnabled;
};

// gtest finds this by argument-dependent lookup and prints the case's name in its messages instead
// of the raw bytes of the struct.
void PrintTo (const EnableCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoundbankPageButtons : public SoundbankPage, public ::testing::WithParamInterface<EnableCase>
{
};

// Remove needs a selection; Export WAV exactly one selected soundbank whose archive is there.
TEST_P (SoundbankPageButtons, FollowTheSelection)
{
    const auto& c = GetParam();
    addDirectly (writeBank ("Alpha", "a.vendril"));
    const auto beta = writeBank ("Beta", "b.vendril");
    addDirectly (beta);
    if (c.secondMissing)
        beta.deleteFile();
    page->getTable().updateContent();

    EXPECT_FALSE (button ("removeButton").isEnabled());
    EXPECT_FALSE (button ("exportButton").isEnabled());

    // The click selects a single row; a case with several rows then widens the selection to the
    // whole range.
    clickThroughPeer (page->getTable(), cellCentre (c.rows.front(), SoundbankTableModel::nameColumn));
    if (c.rows.size() > 1)
        page->getTable().selectRangeOfRows (c.rows.front(), c.rows.back());

    EXPECT_EQ (page->getTable().getNumSelectedRows(), (int) c.rows.size());
    EXPECT_EQ (button ("removeButton").isEnabled(), c.removeEnabled);
    EXPECT_EQ (button ("exportButton").isEnabled(), c.exportEnabled);
}

// "oneMissing" selects row 1 after its archive is deleted: Remove stays on, as the library entry
// is still there, while Export goes off. The lambda turns the names into parts of the test names,
// so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Selections, SoundbankPageButtons,
                          ::testing::Values (EnableCase { "onePresent", { 0 }, false, true, true }, EnableCase { "twoPresent", { 0, 1 }, false, true, false },
                                             EnableCase { "oneMissing", { 1 }, true, true, false }),
                          [] (const auto& tested) { return std::string (tested.param.name); });

// A batch stops at its first failing archive: the one before stays, the error is shown as the
// library gave it, the one after is never imported and nothing is optimised.
TEST_F (SoundbankPage, AddStopsAtTheFirstFailingArchive)
{
    const auto first = writeBank ("Alpha", "a.vendril");
    const auto broken = writeBroken ("b.vendril");
    const auto third = writeBank ("Gamma", "c.vendril");

    // The list of files answers the chooser, and the 1 after it accepts the terms.
    dialogs().script (std::vector<juce::File> { first, broken, third });
    dialogs().script (1);
    click (button ("addButton"));
    finish();

    EXPECT_EQ (titles().joinIntoString ("|"), juce::StringArray ("Alpha").joinIntoString ("|"));
    // Neither the third import nor "Optimizing Database..." is in the list, so the batch ended
    // with the failure.
    EXPECT_EQ (taskTitles().joinIntoString ("|"), juce::StringArray ("Importing a.vendril...", "Importing b.vendril...").joinIntoString ("|"));
    const auto messages = dialogs().getRequests ("message");
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Failed to add Soundbank");

    std::atomic<double> progress { 0.0 };
    // Adds the broken file once more, directly, to learn the library's own error text. The message
    // is compared with that, so the test does not depend on its wording.
    const auto error = library().addSoundbank (broken, progress);
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (messages[0].text, error);
    EXPECT_EQ (page->getTable().getNumRows(), 1);

    const auto choosers = dialogs().getRequests ("chooser");
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].title, "Add Soundbanks");
    // The recorded text is the chooser's start folder, a space and its file pattern.
    EXPECT_EQ (choosers[0].text, VendrilSettings::getInstance()->getSampleFolder().getFullPathName() + " *.vendril");
    // Entry 0 is the page itself, opened by the fixture, so the terms are entry 1.
    ASSERT_EQ (dialogs().getRequests ("dialog").size(), 2u);
    EXPECT_EQ (dialogs().getRequests ("dialog")[1].title, "License Agreement");
}

// A good batch imports in its order, each in its own window, and then optimises once.
TEST_F (SoundbankPage, AddImportsInOrderThenOptimisesOnce)
{
    // The files are chosen in the order Zeta, Alpha, against the alphabet. This keeps apart the
    // order of import, which follows the choice, and the order of the library's list, where Alpha
    // comes first.
    const auto second = writeBank ("Zeta", "z.vendril");
    const auto first = writeBank ("Alpha", "a.vendril");

    dialogs().script (std::vector<juce::File> { second, first });
    dialogs().script (1);
    click (button ("addButton"));
    finish();

    EXPECT_EQ (taskTitles().joinIntoString ("|"), juce::StringArray ("Importing z.vendril...", "Importing a.vendril...", "Optimizing Database...").joinIntoString ("|"));
    EXPECT_EQ (titles().joinIntoString ("|"), juce::StringArray ("Alpha", "Zeta").joinIntoString ("|"));
    EXPECT_EQ (page->getTable().getNumRows(), 2);
    EXPECT_TRUE (dialogs().getRequests ("message").empty());
}

// Declining the terms imports nothing; after "Add" the library is optimised all the same, after a
// drop nothing runs.
TEST_F (SoundbankPage, DeclinedTermsImportNothing)
{
    const auto archive = writeBank ("Alpha", "a.vendril");

    dialogs().script (std::vector<juce::File> { archive });
    // 0 declines the terms, where the other tests answer 1.
    dialogs().script (0);
    click (button ("addButton"));
    finish();
    EXPECT_EQ (taskTitles().joinIntoString ("|"), juce::StringArray ("Optimizing Database...").joinIntoString ("|"));

    // A drop needs no chooser, so the answer to the terms is the only one queued.
    dialogs().script (0);
    page->filesDropped (juce::StringArray (archive.getFullPathName()), 10, 10);
    finish();
    // The same single entry as before the drop: it comes from "Add", and the drop has started no
    // task.
    EXPECT_EQ (taskTitles().joinIntoString ("|"), juce::StringArray ("Optimizing Database...").joinIntoString ("|"));
    EXPECT_TRUE (titles().isEmpty());
    // The page and the terms shown twice.
    EXPECT_EQ (dialogs().getRequests ("dialog").size(), 3u);
}

// Files dropped through the window: a mix with another kind of file is refused as a whole; two
// archives (the extension in any case) are imported after the terms.
TEST_F (SoundbankPage, TakesDropsOfArchivesOnly)
{
    const auto first = writeBank ("Alpha", "a.vendril");
    const auto second = writeBank ("Beta", "B.VENDRIL");
    const auto text = home.getChildFile ("archives/notes.txt");
    text.replaceWithText ("notes");

    auto* peer = page->getPeer();
    juce::ComponentPeer::DragInfo mixed { juce::StringArray (first.getFullPathName(), text.getFullPathName()), {}, { 200, 200 } };
    EXPECT_FALSE (peer->handleDragMove (mixed));
    EXPECT_FALSE (peer->handleDragDrop (mixed));
    // Ends the refused drag, so that the next one starts afresh on the same peer.
    peer->handleDragExit (mixed);
    pumpPendingMessages();
    // Still the page alone: the terms were not even shown for the mixed drop.
    EXPECT_TRUE (dialogs().getRequests ("dialog").size() == 1u);

    // A single acceptance is queued for the two archives together.
    dialogs().script (1);
    juce::ComponentPeer::DragInfo archives { juce::StringArray (first.getFullPathName(), second.getFullPathName()), {}, { 200, 200 } };
    EXPECT_TRUE (peer->handleDragMove (archives));
    // The peer delivers the drop by a later message, so the import begins only while finish()
    // pumps.
    EXPECT_TRUE (peer->handleDragDrop (archives));
    finish();

    EXPECT_EQ (taskTitles().joinIntoString ("|"), juce::StringArray ("Importing a.vendril...", "Importing B.VENDRIL...", "Optimizing Database...").joinIntoString ("|"));
    EXPECT_EQ (titles().joinIntoString ("|"), juce::StringArray ("Alpha", "Beta").joinIntoString ("|"));
    EXPECT_TRUE (page->isInterestedInFileDrag ({}));
}

// A click on a row's "RND" cell flips the stored flag and what the cell shows; a click elsewhere
// only selects.
TEST_F (SoundbankPage, RndCellClickFlipsTheStoredFlag)
{
    addDirectly (writeBank ("Alpha", "a.vendril"));
    page->getTable().updateContent();
    // Reads the database by SQL, so what is stored can be told apart from what the library's
    // objects and the cells show.
    DatabaseProbe probe (library().getDatabase());
    const auto stored = [&probe] { return probe.queryInt ("SELECT rndEnabled FROM Soundbank WHERE title='Alpha'"); };
    const auto shown = [this] { return SoundbankTableModel::getCellText (*library().getSoundbank (0), SoundbankTableModel::randomColumn); };
    // Looked up again on each use, since the table may replace its cell components when it
    // refreshes, and a kept pointer could be stale.
    const auto toggle = [this] { return dynamic_cast<juce::ToggleButton*> (page->getTable().getCellComponent (SoundbankTableModel::randomColumn, 0)); };

    ASSERT_EQ (stored(), 1);
    ASSERT_NE (toggle(), nullptr);
    EXPECT_TRUE (toggle()->getToggleState());
    EXPECT_EQ (shown(), "x");

    // The stored flag runs 1, 0, 0, 1 over the test: flipped by this click, left alone by the one
    // on the name, and flipped back by the last.
    clickThroughPeer (page->getTable(), cellCentre (0, SoundbankTableModel::randomColumn));
    EXPECT_EQ (stored(), 0);
    EXPECT_EQ (shown(), " ");
    EXPECT_FALSE (toggle()->getToggleState());

    clickThroughPeer (page->getTable(), cellCentre (0, SoundbankTableModel::nameColumn));
    EXPECT_EQ (stored(), 0);
    clickThroughPeer (page->getTable(), cellCentre (0, SoundbankTableModel::randomColumn));
    EXPECT_EQ (stored(), 1);
    EXPECT_EQ (shown(), "x");
    EXPECT_TRUE (toggle()->getToggleState());
}

// The question names one soundbank and counts several; after "Ok" the soundbank's rows are gone
// from every table, after "Cancel" nothing changes.
TEST_F (SoundbankPage, RemoveAsksAndThenRemovesEveryRow)
{
    for (const auto* name : { "Alpha", "Beta", "Gamma" })
        addDirectly (writeBank (name, juce::String (name) + ".vendril"));
    page->getTable().updateContent();
    DatabaseProbe probe (library().getDatabase());
    // Taken before the removal, as the title finds nothing afterwards while the id is still needed
    // to look for rows left behind.
    const auto betaId = library().getSoundbankByTitle ("Beta")->getId();

    // The first round selects all three and answers "Cancel", so the list must keep its length.
    page->getTable().selectRangeOfRows (0, 2);
    dialogs().script (false);
    click (button ("removeButton"));
    finish();
    EXPECT_EQ (titles().size(), 3);

    // A plain click replaces the selection of three with row 1, "Beta".
    clickThroughPeer (page->getTable(), cellCentre (1, SoundbankTableModel::nameColumn));
    dialogs().script (true);
    click (button ("removeButton"));
    finish();

    const auto questions = dialogs().getRequests ("question");
    ASSERT_EQ (questions.size(), 2u);
    const juce::String tail (" from your library?\n\nThis will permanently delete your tags and rating for the contained samples and can not be undone.\n");
    EXPECT_EQ (questions[0].text, "Are you sure you want to remove the 3 selected soundbanks" + tail);
    EXPECT_EQ (questions[1].text, "Are you sure you want to remove the soundbank 'Beta'" + tail);
    EXPECT_EQ (questions[1].title, "Remove Soundbanks");
    EXPECT_EQ (questions[1].buttons, juce::StringArray ("Ok", "Cancel"));

    // Two questions but one task: the cancelled round started none.
    EXPECT_EQ (taskTitles().joinIntoString ("|"), juce::StringArray ("Removing Soundbanks...").joinIntoString ("|"));
    EXPECT_EQ (titles().joinIntoString ("|"), juce::StringArray ("Alpha", "Gamma").joinIntoString ("|"));
    EXPECT_EQ (page->getTable().getNumRows(), 2);
    const auto id = juce::String (betaId);
    // Each entry is the end of a query that the id completes. With an id of 2 the second one reads
    // "SELECT count(*) FROM SoundbankFolder WHERE soundbankId=2".
    for (const auto* table : { "Soundbank WHERE id=", "SoundbankFolder WHERE soundbankId=", "Sample WHERE soundbankId=" })
        EXPECT_EQ (probe.queryInt ("SELECT count(*) FROM " + juce::String (table) + id), 0) << table;
    // Three soundbanks with one sample each, less Beta's, leave two; the removal took no rows of
    // the others.
    EXPECT_EQ (probe.queryInt ("SELECT count(*) FROM Sample"), 2);
    EXPECT_TRUE (dialogs().getRequests ("message").empty());
}

// Export WAV asks for a folder and writes the selected soundbank below it; what could not be
// written is reported, and nothing is shown when all was.
TEST_F (SoundbankPage, ExportWritesTheSelectedSoundbankBelowTheChosenFolder)
{
    addDirectly (writeBank ("Alpha", "a.vendril"));
    page->getTable().updateContent();
    clickThroughPeer (page->getTable(), cellCentre (0, SoundbankTableModel::nameColumn));

    const auto folder = home.getChildFile ("export");
    folder.createDirectory();
    dialogs().script (folder);
    click (button ("exportButton"));
    finish();

    const auto choosers = dialogs().getRequests ("chooser");
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].title, "Select target location for exporting soundbank 'Alpha'");
    // The same form as for adding, but with an empty pattern for a folder, which leaves the space
    // at the end.
    EXPECT_EQ (choosers[0].text, juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName() + " ");
    EXPECT_EQ (taskTitles().joinIntoString ("|"), "Exporting Soundbank\n'Alpha'");
    EXPECT_TRUE (folder.getChildFile ("Alpha/Drums/kick.wav").existsAsFile());
    EXPECT_TRUE (dialogs().getRequests ("message").empty());

    const auto blocked = home.getChildFile ("blocked");
    // Creates a plain file called "Alpha", and its parent folder with it, exactly where the export
    // needs a folder of that name. The sample cannot be written, which gives "0 of 1".
    blocked.getChildFile ("Alpha").create();
    dialogs().script (blocked);
    click (button ("exportButton"));
    finish();
    const auto messages = dialogs().getRequests ("message");
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Export incomplete");
    // Compared only up to the colon; the reason that follows is left open.
    EXPECT_TRUE (messages[0].text.startsWith ("0 of 1 samples exported\n\nvendril:Alpha/Drums/kick.wav: ")) << messages[0].text;
}

// A removal the database refuses is reported with its reason, and the list stays.
TEST_F (SoundbankPage, FailedRemovalIsReportedAndKeepsTheList)
{
    addDirectly (writeBank ("Alpha", "a.vendril"));
    page->getTable().updateContent();
    DatabaseProbe probe (library().getDatabase());
    // SQLite's RAISE(ABORT) makes each delete from Soundbank fail with this text, which can then
    // be recognised in the message. If the trigger could not be created the removal would succeed,
    // so the test stops here in that case.
    ASSERT_TRUE (probe.run ("CREATE TRIGGER refuse BEFORE DELETE ON Soundbank BEGIN SELECT RAISE(ABORT, 'kept by the test'); END;"));

    clickThroughPeer (page->getTable(), cellCentre (0, SoundbankTableModel::nameColumn));
    dialogs().script (true);
    click (button ("removeButton"));
    finish();

    const auto messages = dialogs().getRequests ("message");
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Failed to remove Soundbanks");
    EXPECT_TRUE (messages[0].text.contains ("kept by the test")) << messages[0].text;
    EXPECT_EQ (titles().joinIntoString ("|"), juce::StringArray ("Alpha").joinIntoString ("|"));
    EXPECT_EQ (page->getTable().getNumRows(), 1);
    // The sample's row is still there too, so the refused removal left nothing half deleted.
    EXPECT_EQ (probe.queryInt ("SELECT count(*) FROM Sample"), 1);
}

// The table is painted while a removal replaces the soundbank list on the task's thread; every
// paint reads a whole list (run it in the ThreadSanitizer build).
TEST_F (SoundbankPage, PaintsWhileARemovalRuns)
{
    for (const auto* name : { "Alpha", "Beta", "Gamma", "Delta" })
        addDirectly (writeBank (name, juce::String (name) + ".vendril"));
    page->getTable().updateContent();
    page->getTable().selectRangeOfRows (0, 3);

    // The count includes start-up tasks, so the loop watches for a change from this value and not
    // for a fixed number.
    const int completedBefore = dialogs().getNumCompletedTasks();
    dialogs().script (true);
    click (button ("removeButton"));
    juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
    int paints = 0;
    // The limit on the paints ends the loop even if the removal never completes; finish() then
    // reports the task that is still open.
    while (dialogs().getNumCompletedTasks() == completedBefore && paints < 100000)
    {
        juce::Graphics g (image);
        page->paintEntireComponent (g, false);
        ++paints;
        // The question and the start of the task need the message loop, so painting without
        // pumping could go on without the removal ever running.
        pumpPendingMessages (1);
    }
    finish();
    // Shows that the loop ran at least once, as the test would say nothing about painting
    // otherwise.
    EXPECT_GT (paints, 0);
    EXPECT_TRUE (titles().isEmpty());
}
} // namespace

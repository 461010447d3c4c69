/*
 * Checks that an engine's state survives being saved as a userbank and loaded again, from a file
 * or from a library row, and that a load can be undone as one step. The tests share a pattern:
 * move some parameters, capture the whole state as text, run the action through the undo manager,
 * then compare captures. Warnings go to a recorder instead of the screen, so refused documents can
 * be told from silent no-ops. The row tests add a library database of their own to the same
 * helpers.
 */
#include "player/userbank/UserbankActions.h"

#include "library/cache/SampleCacheKey.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "library/items/Userbank.h"
#include "library/sqlite/SQLiteStatement.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace vendril::test;

using Warning = std::pair<juce::String, juce::String>;

struct RecordingWarnings final : UserbankWarnings
{
    // Warnings are kept in the order they arrive, so comparing the list checks their number and
    // order as well as their texts.
    void showWarning (const juce::String& title, const juce::String& message) override { shown.emplace_back (title, message); }

    std::vector<Warning> shown;
};

// The file action reports this pair and the row action the one below; both are compared word for
// word, so a changed text in the actions has to be changed here too.
const Warning failedRestore { "Failed to restore state", "The file was not in the expected format" };
const Warning failedLoad { "Failed to load Userbank", "There was an error trying to load the userbank." };

class UserbankActions : public EngineFixture
{
protected:
    // Comparing the full text also catches a saved parameter that a test did not touch but an
    // action changed by mistake.
    juce::String capture() const { return captureStateAsXml (engine->getDispatcher())->toString(); }

    /** Puts the saved parameters at values of their own: one of the master's, two of loops'. */
    void setValues (double stretch, double gain, const juce::String& slot)
    {
        path ("master.stretchFactor").getValue()->setFromDouble (stretch);
        path ("loop0.gain").getValue()->setFromDouble (gain);
        // The slot's loop gets half the gain, so a gain of 0.125 with slot "71" gives loop71.gain
        // 0.0625. With slot "0" this line would overwrite the gain just set on loop0.
        path ("loop" + slot + ".gain").getValue()->setFromDouble (gain / 2.0);
    }

    void setAdjusting (bool on) const
    {
        for (auto* loop : engine->getLoops())
            loop->getControllable()->getParameter ("adjusting")->getValue()->setFromBool (on);
    }

    int countAdjusting() const
    {
        // Equals VendrilEngine::numLoops when a load has raised the flag on every loop, and 0 when
        // none was touched.
        int count = 0;
        for (auto* loop : engine->getLoops())
            count += loop->getControllable()->getParameter ("adjusting")->getValue()->getAsBool() ? 1 : 0;
        return count;
    }

    /** Performs the action as the main commands do and checks that it stays as one undo step. */
    void performUndoable (juce::UndoableAction* action)
    {
        // The undo manager takes ownership of the action and keeps it only if its perform()
        // returns true, so even a load that warns has to report success to stay undoable.
        EXPECT_TRUE (undoManager.perform (action));
        EXPECT_TRUE (undoManager.canUndo());
    }

    void undoOnce()
    {
        EXPECT_TRUE (undoManager.undo());
        // Holds only if the test has performed nothing but the one load, because an earlier step
        // would still be there to undo.
        EXPECT_FALSE (undoManager.canUndo()) << "the load was one undo step";
    }

    TemporaryFolder folder;
    RecordingWarnings warnings;
    juce::UndoManager undoManager;
};

// ---- Files -----------------------------------------------------------------------------------------

TEST_F (UserbankActions, LoadThenUndoReturnsEverySavedParameterAndTheFileIsTheStateBlobText)
{
    setValues (1.25, 0.125, "71");
    const auto file = folder.getChildFile ("first.xml");
    ASSERT_TRUE (SaveUserbankAction (*engine, file).perform());
    EXPECT_EQ (file.loadFileAsString(), engineStateXml (engine->getDispatcher()));
    const auto saved = capture();

    // A different slot is used on purpose: loop40.gain becomes 0.25 only after the save, so the
    // load must also put back a loop that still had its earlier value when the file was written.
    setValues (0.75, 0.5, "40");
    const auto before = capture();
    // If both states were equal, the checks below would pass even for a load that does nothing.
    ASSERT_NE (before, saved);

    performUndoable (new LoadUserbankAction (*engine, file, warnings));
    EXPECT_EQ (capture(), saved);
    EXPECT_TRUE (warnings.shown.empty());

    undoOnce();
    EXPECT_EQ (capture(), before);
}

// Runs the same test once per document text; the special text "missing" means that no file is
// written at all.
class UnreadableUserbankFile : public UserbankActions, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (UnreadableUserbankFile, WarnsChangesNothingAndStaysUndoable)
{
    const auto file = folder.getChildFile ("bank.xml");
    // The bytes as they are: a text would re-encode them.
    if (juce::String (GetParam()) != "missing")
        file.replaceWithData (GetParam(), std::strlen (GetParam()));

    setValues (1.5, 0.25, "3");
    const auto before = capture();

    performUndoable (new LoadUserbankAction (*engine, file, warnings));
    EXPECT_EQ (warnings.shown, std::vector<Warning> { failedRestore });
    EXPECT_EQ (capture(), before);

    // The refused load changed nothing, so the values are moved afterwards to give the undo
    // something to do: it must return to the state held when the load was performed.
    setValues (0.5, 0.75, "9");
    undoOnce();
    EXPECT_EQ (capture(), before);
}

// The cases are an absent file, text that is not XML, unclosed elements, a wrong root element, a
// name that is not valid UTF-8 (the byte f2 opens a sequence that c0 cannot continue), an entity
// defined through itself and an entity never defined.
INSTANTIATE_TEST_SUITE_P (Files, UnreadableUserbankFile,
                          ::testing::Values ("missing", "loop0.gain=0.5", "<state><c prefix=\"engine\">",
                                             "<other><c prefix=\"engine\"><p name=\"loop0.gain\" value=\"0.5\"/></c></other>",
                                             "<state><c prefix=\"engine\"><p name=\"loop0.gain\xf2\xc0\" value=\"0.5\"/></c></state>",
                                             "<!DOCTYPE state [<!ENTITY e \"&e;&e;\">]><state><c prefix=\"engine\"><p name=\"loop0.gain\" value=\"&e;\"/></c></state>",
                                             "<state><c prefix=\"engine\"><p name=\"loop0.gain\" value=\"&e;\"/></c></state>"));

TEST_F (UserbankActions, AFailedSaveReturnsFalseLeavesTheTargetAndStillStoresTheRenderCache)
{
    auto& manager = engine->getSampleManager();
    const auto key = makeSampleCacheKey ("vendril:Bank/a.wav", "pitch=1;stretch=2");
    // Guards the premise of the test, which needs a key that counts as a rendered sample.
    ASSERT_TRUE (isRenderedSampleKey (key));
    juce::AudioBuffer<float> audio (2, 64);
    // A new AudioBuffer's contents are not initialised, so they are cleared to give the sample
    // defined audio.
    audio.clear();
    const auto sample = PreparedSample::create (key, &manager, std::move (audio));

    // A folder in the target's place: the temporary file is written, but cannot replace it.
    const auto target = folder.getChildFile ("taken.xml");
    ASSERT_TRUE (target.createDirectory());
    // The file inside shows afterwards that the failed save left the folder and its contents
    // alone.
    target.getChildFile ("inside").replaceWithText ("kept");
    // A target below a plain file: not even the temporary file can be made.
    const auto blocker = folder.getChildFile ("plain");
    blocker.replaceWithText ("x");

    EXPECT_FALSE (SaveUserbankAction (*engine, target).perform());
    EXPECT_EQ (target.getChildFile ("inside").loadFileAsString(), "kept");
    EXPECT_FALSE (SaveUserbankAction (*engine, blocker.getChildFile ("bank.xml")).perform());
    // The search is not recursive, so the two entries are "taken.xml" and "plain"; a leftover
    // temporary file would make three.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2)
        << "no temporary file is left";

    const auto cacheFile = manager.getCacheFile (key);
    // The cache file may appear after perform() has returned, so this polls every 10 ms for about
    // 5 seconds instead of checking once.
    for (int waited = 0; waited < 5000 && ! cacheFile.existsAsFile(); waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_TRUE (cacheFile.existsAsFile());
}

TEST_F (UserbankActions, SavingIntoAReadOnlyFolderKeepsTheExistingUserbank)
{
    const auto target = folder.getChildFile ("bank.xml");
    target.replaceWithText ("old");
    ASSERT_TRUE (folder.get().setReadOnly (true));
    // Some users, such as root, can write despite the permission bits. The save would then succeed
    // and prove nothing, so the test is skipped.
    if (folder.getChildFile ("probe").create().wasOk())
        GTEST_SKIP() << "this user writes into read-only folders";

    // The result is kept so that the folder can be made writable again before anything is checked,
    // which also lets the temporary folder be removed.
    const bool written = SaveUserbankAction (*engine, target).perform();
    folder.get().setReadOnly (false);
    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), "old");
}

// ---- Library rows ----------------------------------------------------------------------------------

class UserbankRows : public UserbankActions
{
protected:
    UserbankRows() : library (std::make_unique<VendrilLibraryDatabase> (libraryFolder.getChildFile ("data"))) {}

    ~UserbankRows() override
    {
        // The database is closed before the default path is cleared and before libraryFolder,
        // which holds its files, is destroyed. The path is static and outlives the fixture, so it
        // is reset for the tests that follow.
        library.reset();
        SQLiteDatabase::setDefaultPath ({});
    }

    void addRow (const juce::String& url, const juce::String& stateXml) const
    {
        // The URL and state are bound, not pasted into the statement, so quotes in them are stored
        // unchanged. All rows share the name 'u', which leaves the URL to tell them apart.
        SQLiteStatement insert (library->getDatabase(), "INSERT INTO Userbank (name,url,parentId,lastModified,stateXml) VALUES ('u',?,0,0,?);");
        insert.bindString (1, url);
        insert.bindString (2, stateXml);
        // A failing ASSERT returns only from this helper; the test that called it carries on,
        // marked as failed.
        ASSERT_EQ (insert.execute(), 0);
    }

    void load (const juce::String& url)
    {
        performUndoable (new LoadUserbankDbAction (*engine, library->getDatabase(), url, warnings));
    }

    TemporaryFolder libraryFolder;
    std::unique_ptr<VendrilLibraryDatabase> library;
};

TEST_F (UserbankRows, AValidRowRestoresRaisesAdjustingAndUndoes)
{
    setValues (1.25, 0.125, "12");
    addRow ("userbank:Mine/A", engineStateXml (engine->getDispatcher()));
    const auto saved = capture();

    setValues (0.75, 0.5, "13");
    // Lowered first, so that any raised flag counted after the load must come from the load
    // itself.
    setAdjusting (false);
    const auto before = capture();

    load ("userbank:Mine/A");
    EXPECT_EQ (capture(), saved);
    EXPECT_EQ (countAdjusting(), VendrilEngine::numLoops);
    EXPECT_TRUE (warnings.shown.empty());

    undoOnce();
    EXPECT_EQ (capture(), before);
}

TEST_F (UserbankRows, AUrlWithoutARowIsASilentUndoableNoOp)
{
    // The table holds a row under another URL, so a lookup that returned just any row would change
    // the state and be noticed.
    addRow ("userbank:Mine/A", engineStateXml (engine->getDispatcher()));
    setValues (0.75, 0.5, "13");
    setAdjusting (false);
    const auto before = capture();

    load ("userbank:Mine/B");
    EXPECT_TRUE (warnings.shown.empty());
    EXPECT_EQ (capture(), before);
    EXPECT_EQ (countAdjusting(), 0);
    undoOnce();
}

TEST_F (UserbankRows, AStateThatIsNoStateDocumentWarnsAndChangesNothing)
{
    // The first text is not XML at all; the second is well formed but has the wrong root element.
    // Both must end in the same warning, once per load.
    addRow ("userbank:Text", "--engine.loop0.gain=0.5");
    addRow ("userbank:Other", "<other><c prefix=\"engine\"><p name=\"loop0.gain\" value=\"0.5\"/></c></other>");
    setAdjusting (false);
    const auto before = capture();

    load ("userbank:Text");
    load ("userbank:Other");
    EXPECT_EQ (warnings.shown, (std::vector<Warning> { failedLoad, failedLoad }));
    EXPECT_EQ (capture(), before);
    EXPECT_EQ (countAdjusting(), 0);
}

// Rows of someone else's userbank: a document the safe reader refuses warns and changes nothing;
// values no parameter may hold keep their parameters, and the rest of the row is applied.
TEST_F (UserbankRows, AHostileRowIsRefusedOrItsValuesMended)
{
    // Builds 30000 elements nested inside each other, well-formed XML whose only trouble is its
    // depth.
    const juce::String deep = juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);
    addRow ("userbank:Entity", "<!DOCTYPE state [<!ENTITY e \"&e;\">]><state><c prefix=\"engine\"><p name=\"loop0.gain\" value=\"&e;\"/></c></state>");
    addRow ("userbank:Deep", "<state><c prefix=\"engine\">" + deep + "</c></state>");
    // Four values here cannot be taken: NaN, 1e309 (beyond the largest double, about 1.8e308), a
    // snap mode of 2147483647 and a file name of 1048576 characters. Only loop1.gain at 0.25 is
    // acceptable, and it comes last, so reading must go on past the others.
    addRow ("userbank:Values", "<state><c prefix=\"engine\"><p name=\"loop0.gain\" value=\"NaN\"/><p name=\"master.masterBpm\" value=\"1e309\"/>"
                               "<p name=\"loop0.filterFrequency.snapMode\" value=\"2147483647\"/>"
                               "<p name=\"loop0.fileName\" value=\""
                                   + juce::String::repeatedString ("x", 1024 * 1024) + "\"/><p name=\"loop1.gain\" value=\"0.25\"/></c></state>");
    setAdjusting (false);
    const auto before = capture();
    const auto gainBefore = path ("loop1.gain").getValue()->getAsDouble();

    load ("userbank:Entity");
    load ("userbank:Deep");
    EXPECT_EQ (warnings.shown, (std::vector<Warning> { failedLoad, failedLoad }));
    EXPECT_EQ (capture(), before);

    load ("userbank:Values");
    // The count is still two from the refused rows, so this load added no warning.
    EXPECT_EQ (warnings.shown.size(), 2u);
    EXPECT_EQ (path ("loop1.gain").getValue()->getAsDouble(), 0.25);
    // The one accepted value is put back and the adjusting flags are lowered again. If the capture
    // then equals the earlier one, the four other values left their parameters as they were.
    path ("loop1.gain").getValue()->setFromDouble (gainBefore);
    setAdjusting (false);
    EXPECT_EQ (capture(), before);
}

TEST_F (UserbankRows, AUrlHoldingQuotesAndSqlMatchesOnlyItsOwnRow)
{
    const juce::String hostile ("userbank:a' OR '1'='1\"; DROP TABLE Userbank;--");
    setValues (1.25, 0.125, "5");
    // Each row gets a state of its own, and the engine is then moved to a third, so the capture
    // after the load shows which row was read.
    addRow ("userbank:a", engineStateXml (engine->getDispatcher()));
    setValues (1.5, 0.25, "6");
    addRow (hostile, engineStateXml (engine->getDispatcher()));
    const auto hostileState = capture();
    setValues (0.75, 0.5, "7");

    load (hostile);
    EXPECT_EQ (capture(), hostileState);
    // Pasted into a quoted SQL comparison, this text would make the condition true for every row
    // and could bring back the first row's state. Treated as plain text it matches no row, so the
    // state loaded before stays.
    load ("userbank:a' OR '1'='1");
    EXPECT_EQ (capture(), hostileState) << "a prefix of the text is no row";
    EXPECT_TRUE (warnings.shown.empty());
}
} // namespace

#include "gui/look/dialogs/JuceDialogService.h"

#include "library/database/VendrilLibraryDatabase.h"
#include "library/schema/LibraryTables.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
using vendril::test::findAlertWindow;
using vendril::test::findDescendant;
using vendril::test::progressBarValue;
using vendril::test::pumpMessagesUntil;

class ImportProgress : public ::testing::Test
{
protected:
    ImportProgress() { library.setProgressTaskRunner (dialogs); }

    vendril::test::TemporaryFolder folder;
    JuceDialogService dialogs;
    VendrilLibraryDatabase library { folder.get() };
};

/** The revision the SchemaVersion table records for a table of the library file. */
int revisionOf (const SQLiteDatabase& database, const char* table)
{
    SQLiteTransaction transaction (database);
    SQLiteStatement query (transaction, juce::String ("SELECT revision FROM SchemaVersion WHERE tableName='") + table + "'");
    auto& row = query.executeQuery();
    return row.next() ? row.getInt (0) : -1;
}

// A library file whose tables are behind is brought up to date behind "Updating Database" when
// the library is made on the message thread: a worker thread's look-up waits for the update and
// then finds its sample, and the list of soundbanks is loaded when the update is done.
TEST (DatabaseUpdateWindow, AnOldFileIsUpdatedBehindAWindowWhileWorkersWait)
{
    vendril::test::TemporaryFolder folder;
    juce::String url;
    {
        VendrilLibraryDatabase library (folder.get());
        vendril::tools::SoundbankArchiveWriter writer;
        writer.addInfoPlist ("Old Bank", "Techno", "9001-OLD", "true");
        writer.addFile ("Loops/01drm120_1.wav", vendril::tools::makeToneWavFile (64, 440.0));
        const auto archive = folder.getChildFile ("Old Bank.vendril");
        ASSERT_TRUE (writer.writeTo (archive));
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library.addSoundbank (archive, progress), "");
        url = library.getSoundbankByTitle ("Old Bank")->collectSamples()[0]->getUrl();

        SQLiteTransaction transaction (library.getDatabase());
        SQLiteStatement downgrade (transaction, "UPDATE SchemaVersion SET revision=0 WHERE tableName='Sample'");
        downgrade.execute();
        ASSERT_TRUE (transaction.end());
    }

    // Another process holds the write lock, so the update waits for it and the worker for the
    // update, until the lock is given back.
    SQLiteDatabase otherProcess (folder.getChildFile ("VendrilLibrary.db").getFullPathName());
    auto writeLock = std::make_unique<SQLiteTransaction> (otherProcess, SQLiteTransaction::Lock::immediate);

    JuceDialogService dialogs;
    VendrilLibraryDatabase library (folder.get(), &dialogs);
    ASSERT_TRUE (library.isUpdatingTables());
    EXPECT_NE (findAlertWindow ("Updating Database"), nullptr);
    EXPECT_EQ (library.loadSoundbanks(), "");
    EXPECT_EQ (library.getNumSoundbanks(), 0);

    std::atomic<bool> found { false };
    std::atomic<int> revisionWhenFound { -1 };
    std::thread worker ([&] {
        found = library.getSampleByUrl (url) != nullptr;
        revisionWhenFound = revisionOf (library.getDatabase(), "Sample");
    });

    vendril::test::pumpPendingMessages (300);
    EXPECT_FALSE (found.load());
    EXPECT_TRUE (library.isUpdatingTables());
    writeLock.reset();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! library.isUpdatingTables(); }, 60000));
    worker.join();
    EXPECT_TRUE (found.load());
    EXPECT_EQ (revisionWhenFound.load(), DbTableSample().getRevision());
    EXPECT_EQ (library.getSchemaUpdateError(), "");
    EXPECT_EQ (findAlertWindow ("Updating Database"), nullptr);
    EXPECT_EQ (library.getNumSoundbanks(), 1);
}

// Importing a large archive shows "Importing <name>..." with a bar that moves while the import
// runs and no cancel button; the completion gets no error and the bank is in the library.
TEST_F (ImportProgress, ALargeImportShowsItsNameAndAnAdvancingBarWithoutCancel)
{
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Big Bank", "Techno", "9001-BIG", "true");
    const auto wav = vendril::tools::makeToneWavFile (64, 440.0);
    for (int i = 0; i < 2000; ++i)
        writer.addFile ("Loops/Kit " + juce::String (i / 100) + "/01drm120_" + juce::String (i) + ".wav", wav);
    const auto archive = folder.getChildFile ("Big Bank.vendril");
    ASSERT_TRUE (writer.writeTo (archive));

    std::optional<juce::String> done;
    library.addSoundbankWithProgress (archive, [&] (const juce::String& error) { done = error; });

    const juce::String title ("Importing Big Bank.vendril...");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findAlertWindow (title) != nullptr || done.has_value(); }));
    auto* window = findAlertWindow (title);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getNumButtons(), 0);
    auto* bar = findDescendant<juce::ProgressBar> (*window);
    ASSERT_NE (bar, nullptr);

    juce::SortedSet<double> seen;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        if (findAlertWindow (title) != nullptr)
            seen.add (progressBarValue (*bar));
        return done.has_value();
    },
                                    60000));

    EXPECT_EQ (*done, juce::String());
    int between = 0;
    for (const auto value : seen)
        between += value > 0.0 && value < 1.0 ? 1 : 0;
    EXPECT_GE (between, 2) << "the bar showed " << seen.size() << " values";
    EXPECT_NE (library.getSoundbankByTitle ("Big Bank"), nullptr);
    EXPECT_EQ (library.getSoundbankByTitle ("Big Bank")->collectSamples().size(), 2000);
}

// A broken archive completes with its error text, and nothing is added.
TEST_F (ImportProgress, ABrokenArchiveCompletesWithItsErrorText)
{
    const auto archive = folder.getChildFile ("Broken.vendril");
    ASSERT_TRUE (archive.replaceWithText ("no archive at all"));

    std::optional<juce::String> done;
    library.addSoundbankWithProgress (archive, [&] (const juce::String& error) { done = error; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done.has_value(); }));

    EXPECT_TRUE (done->contains ("Broken.vendril")) << *done;
    EXPECT_EQ (library.getNumSoundbanks(), 0);
}
} // namespace

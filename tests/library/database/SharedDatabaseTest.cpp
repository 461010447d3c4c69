#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "library/soundbank/SoundbankImport.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/support/MessagePump.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

/** An archive of many tiny samples in folders of 100: the import writes rows, never audio. */
juce::File writeLargeBank (const juce::File& file, const juce::String& title, int numSamples)
{
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist (title, "Techno", "9001-TEST", "false");
    for (int i = 0; i < numSamples; ++i)
        writer.addFile ("F" + juce::String (i / 100) + "/01Bas120_a_" + juce::String (i) + ".wav", juce::MemoryBlock (16, true));

    file.getParentDirectory().createDirectory();
    writer.writeTo (file);
    return file;
}

/** Another process, as a second host would be, that imports the archive into the file and exits
    with 0 on success. */
pid_t importInChildProcess (const juce::String& databasePath, const juce::File& archive)
{
    const auto pid = fork();
    if (pid == 0)
    {
        VendrilSoundbank::Ptr soundbank;
        std::atomic<double> progress { 0.0 };
        const auto error = importSoundbankFile (archive, SQLiteDatabase (databasePath), soundbank, progress);
        _exit (error.isEmpty() ? 0 : 1);
    }
    return pid;
}

int waitForExit (pid_t pid)
{
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

juce::String joinedTitlesOf (VendrilSampleLibrary& library)
{
    juce::StringArray titles;
    for (int i = 0; i < library.getNumSoundbanks(); ++i)
        titles.add (library.getSoundbank (i)->getTitle());
    return titles.joinIntoString (", ");
}

class SharedDatabase : public LibraryFixture
{
protected:
    /** True once another connection holds the write lock, false when the child ended first. */
    bool waitUntilSomeoneWrites (pid_t child)
    {
        const SQLiteDatabase impatient (library->getDatabase().getPath(), 0);
        for (;;)
        {
            {
                SQLiteTransaction probe (impatient, SQLiteTransaction::Lock::immediate);
                probe.setFailed();
                if (probe.wasBusy())
                    return true;
            }
            int status = 0;
            if (waitpid (child, &status, WNOHANG) == child)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::StringArray orphanCounts() const
    {
        return db->queryRows ("SELECT (SELECT count(*) FROM SoundbankFolder WHERE soundbankId NOT IN (SELECT id FROM Soundbank)),"
                              " (SELECT count(*) FROM Sample WHERE soundbankId NOT IN (SELECT id FROM Soundbank)),"
                              " (SELECT count(*) FROM SampleAncestor WHERE sampleId NOT IN (SELECT id FROM Sample))");
    }

    TestSoundbank smallBank (const juce::String& title)
    {
        TestSoundbank bank (title);
        bank.addWav ("Loops/01syn120_C_1.wav");
        return bank;
    }
};

TEST_F (SharedDatabase, WhileAnotherProcessImportsReadersGoOnAndASecondImportWaitsItsTurn)
{
    ASSERT_EQ (add (smallBank ("Before"), "before.vendril"), "");
    const auto large = writeLargeBank (getArchiveFolder().getChildFile ("large.vendril"), "Large", 30000);
    const auto after = smallBank ("After").write (getArchiveFolder(), "after.vendril");
    const juce::String url ("vendril:Before/Loops/01syn120_C_1.wav");

    // The connection that closes last checkpoints the log into the file under an exclusive lock,
    // which no reader passes without waiting (the product's readers wait with their busy
    // timeout). One connection held open here, as any other user of the file would, keeps
    // every closing connection of either process from being the last.
    SQLiteConnection heldOpen (library->getDatabase());
    ASSERT_EQ (SQLiteStatement (heldOpen, "SELECT count(*) FROM Soundbank").stepQuery(), 0);

    const auto child = importInChildProcess (library->getDatabase().getPath(), large);
    ASSERT_TRUE (waitUntilSomeoneWrites (child)) << "the import ended before it was seen writing";

    juce::String secondError ("not finished");
    std::thread second ([&] { secondError = add (after); });

    // Readers that wait a quarter of a second at most: the default journal shuts them out for
    // seconds, from the moment the import's changes outgrow the cache until it commits. The
    // write-ahead log keeps them reading; a reader that meets the writer in the middle of
    // updating the log's shared index is told "busy" for the moment that takes (more than a
    // scheduler slice on a loaded machine); hence the short wait.
    const vendril::test::DatabaseProbe quickReader (SQLiteDatabase (library->getDatabase().getPath(), 250));
    int reads = 0, failedReads = 0, failedLookups = 0;
    bool secondSaidItWaits = false;
    juce::StringArray listings;
    int childStatus = 0;
    while (waitpid (child, &childStatus, WNOHANG) != child)
    {
        failedReads += quickReader.queryInt ("SELECT count(*) FROM Sample WHERE url='" + url + "'") == 1 ? 0 : 1;
        failedLookups += library->getSampleByUrl (url) == nullptr ? 1 : 0;
        secondSaidItWaits = secondSaidItWaits || progress.load() == importWaitingProgress;

        if (reads++ % 25 == 0)
        {
            VendrilLibraryDatabase opened (folder.getChildFile ("data"));
            const auto error = opened.getSchemaUpdateError() + opened.loadSoundbanks();
            listings.addIfNotAlreadyThere (error.isEmpty() ? joinedTitlesOf (opened) : error);
        }
    }
    second.join();

    EXPECT_GT (reads, 1);
    EXPECT_EQ (failedReads, 0);
    EXPECT_EQ (failedLookups, 0);
    EXPECT_TRUE (secondSaidItWaits);
    // Opened in the moments after the import's commit, and after the second import's, before the
    // child process has quite ended.
    listings.removeString ("Before, Large");
    listings.removeString ("After, Before, Large");
    EXPECT_EQ (listings.joinIntoString (" | "), "Before");

    EXPECT_TRUE (WIFEXITED (childStatus) && WEXITSTATUS (childStatus) == 0);
    EXPECT_EQ (secondError, "");
    EXPECT_EQ (db->queryStrings ("SELECT title FROM Soundbank ORDER BY id"), juce::StringArray ("Before", "Large", "After"));
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), 30002);
    EXPECT_EQ (db->integrityCheck(), "ok");
}

TEST_F (SharedDatabase, AnImportKilledAtAnyMomentLeavesAllOrNothing)
{
    const int numSamples = 5000;
    const auto large = writeLargeBank (getArchiveFolder().getChildFile ("large.vendril"), "Large", numSamples);
    const auto path = library->getDatabase().getPath();

    std::mt19937 random (33);
    std::uniform_int_distribution<int> delay (0, 600);
    for (int round = 0; round < 6; ++round)
    {
        const auto child = importInChildProcess (path, large);
        std::this_thread::sleep_for (std::chrono::milliseconds (delay (random)));
        kill (child, SIGKILL);
        waitForExit (child);

        SCOPED_TRACE (round);
        EXPECT_EQ (db->integrityCheck(), "ok");
        EXPECT_EQ (orphanCounts(), juce::StringArray ("0|0|0"));
        const auto imported = db->queryInt ("SELECT count(*) FROM Soundbank") == 1;
        EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), imported ? numSamples : 0);

        if (imported)
        {
            EXPECT_EQ (library->removeSoundbank ({ db->queryInt ("SELECT id FROM Soundbank") }), "");
        }
    }

    EXPECT_EQ (add (large), "");
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), numSamples);
}

TEST_F (SharedDatabase, ATransactionThatCannotBeginSaysSoOnce)
{
    auto hold = std::make_unique<SQLiteStatement> (library->getDatabase(), "BEGIN IMMEDIATE;");
    ASSERT_EQ (hold->execute(), 0);

    SQLiteTransaction blocked (SQLiteDatabase (library->getDatabase().getPath(), 10), SQLiteTransaction::Lock::immediate);
    EXPECT_FALSE (blocked.hasBegun());
    EXPECT_TRUE (blocked.wasBusy());
    EXPECT_EQ (blocked.getConnection().getErrors(),
               juce::StringArray ("SQLiteQuery failed to execute an inserting/updating/creating/altering query:",
                                  "database is locked", " with sql: BEGIN IMMEDIATE TRANSACTION;"));

    hold.reset();
    SQLiteTransaction free (SQLiteDatabase (library->getDatabase().getPath(), 10), SQLiteTransaction::Lock::immediate);
    EXPECT_TRUE (free.hasBegun());
    EXPECT_FALSE (free.wasBusy());
}
/** One plug-in instance's writes on its own thread: tags added to both shared samples, a rating
    of a sample of its own and a userbank, each round; what each write returned. */
struct InstanceWrites
{
    void run (VendrilSampleLibrary& instance, const juce::String& prefix, juce::Array<juce::int64> shared, juce::int64 own,
              hrbControllableAPI::Controllable& engine)
    {
        for (int round = 0; round < rounds; ++round)
        {
            const auto name = prefix + juce::String (round);
            tagErrors.add (instance.setTags (shared, name));
            ratingErrors.add (instance.setRating ({ own }, round % 6));
            userbankErrors.add (instance.getUserbankRoot()->createUserbank (name, engine));
        }
    }

    static constexpr int rounds = 20;
    juce::StringArray tagErrors, ratingErrors, userbankErrors;
};

TEST_F (SharedDatabase, TwoInstancesWritingWhileAThirdImportsLoseNothing)
{
    ASSERT_EQ (add (vendril::test::makeStandardTestBank()), "");
    VendrilLibraryDatabase second (folder.getChildFile ("data"));
    ASSERT_EQ (second.loadSoundbanks(), "");

    const auto idOf = [this] (const char* name) { return db->queryInt ("SELECT id FROM Sample WHERE name='" + juce::String (name) + "'"); };
    const juce::Array<juce::int64> shared { idOf ("kick.wav"), idOf ("05syn100_a_1.wav") };
    const auto firstOwn = idOf ("01mix120_a_1.wav"), secondOwn = idOf ("02bse120_a_1.wav");
    const auto large = writeLargeBank (getArchiveFolder().getChildFile ("large.vendril"), "Large", 3000);

    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> engine { new hrbControllableLib::BasicControllable() };
    engine->addParameter (hrbControllableLib::ParameterTypes::stringType().createParameter ("loop0.fileName").get());
    engine->getParameter ("loop0.fileName")->getValue()->setFromString ("vendril:Test Bank/kick.wav");

    InstanceWrites firstWrites, secondWrites;
    juce::String importError ("not finished");
    std::thread importer ([&] {
        std::atomic<double> importProgress { 0.0 };
        importError = second.addSoundbank (large, importProgress);
    });
    std::thread firstWriter ([&] { firstWrites.run (*library, "a", shared, firstOwn, *engine); });
    std::thread secondWriter ([&] { secondWrites.run (second, "b", shared, secondOwn, *engine); });
    importer.join();
    firstWriter.join();
    secondWriter.join();
    vendril::test::pumpPendingMessages();

    EXPECT_EQ (importError, "");
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample s JOIN Soundbank b ON b.id=s.soundbankId WHERE b.title='Large'"), 3000);

    // A write that returned no text is in the file; one that failed said so (none is expected
    // to fail within the busy timeout).
    for (const auto* writes : { &firstWrites, &secondWrites })
    {
        const auto prefix = writes == &firstWrites ? "a" : "b";
        for (int round = 0; round < InstanceWrites::rounds; ++round)
        {
            const auto name = prefix + juce::String (round);
            SCOPED_TRACE (name);
            EXPECT_EQ (writes->tagErrors[round], "");
            EXPECT_EQ (writes->userbankErrors[round], "");
            EXPECT_EQ (writes->ratingErrors[round], "");

            for (const auto id : shared)
                EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleTag WHERE sampleId=" + juce::String (id) + " AND tag='" + name + "'"),
                           writes->tagErrors[round].isEmpty() ? 1 : 0);

            EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Userbank WHERE url='userbank:" + name + "'"),
                       writes->userbankErrors[round].isEmpty() ? 1 : 0);
        }
    }

    EXPECT_EQ (library->getRating (firstOwn), (InstanceWrites::rounds - 1) % 6);
    EXPECT_EQ (second.getRating (secondOwn), (InstanceWrites::rounds - 1) % 6);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM UserbankSample"), 2 * InstanceWrites::rounds);
    EXPECT_EQ (db->integrityCheck(), "ok");
}

} // namespace

#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "library/LibraryLimits.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/support/MessagePump.h"

#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/** Another process, as a second host importing a soundbank would be: it takes the write lock as
    an import does, tells the parent through the pipe, holds the lock for the given time, writes a
    Soundbank row titled "Held" and commits. Exits with 0 when the commit succeeded. */
pid_t holdImportLockInChildProcess (const juce::String& databasePath, int holdMilliseconds, int readyPipe[2])
{
    const auto pid = fork();
    if (pid == 0)
    {
        close (readyPipe[0]);
        bool committed = false;
        {
            SQLiteTransaction transaction (SQLiteDatabase (databasePath, LibraryLimits::importLockWaitMilliseconds),
                                           SQLiteTransaction::Lock::immediate);
            const char ready = transaction.hasBegun() ? 1 : 0;
            [[maybe_unused]] const auto written = write (readyPipe[1], &ready, 1);
            close (readyPipe[1]);

            std::this_thread::sleep_for (std::chrono::milliseconds (holdMilliseconds));
            SQLiteStatement (transaction, "INSERT INTO Soundbank VALUES (NULL, '', '', 'Held', '', 0);").execute();
            committed = transaction.end() && ! transaction.hasErrors();
        }
        _exit (committed ? 0 : 1);
    }

    close (readyPipe[1]);
    return pid;
}

class WritesDuringImport : public vendril::test::LibraryFixture
{
};

// While another process holds an import's write lock for longer than the ordinary busy timeout,
// tag, rating and userbank writes from three threads wait for it instead of failing, and every
// one of them is in the file afterwards.
TEST_F (WritesDuringImport, TagRatingAndUserbankWritesWaitForAnotherProcessAndAllApply)
{
    ASSERT_EQ (add (vendril::test::makeStandardTestBank()), "");
    const auto idOf = [this] (const char* name) { return db->queryInt ("SELECT id FROM Sample WHERE name='" + juce::String (name) + "'"); };
    const auto tagged = idOf ("kick.wav"), rated = idOf ("05syn100_a_1.wav");

    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> engine { new hrbControllableLib::BasicControllable() };
    engine->addParameter (hrbControllableLib::ParameterTypes::stringType().createParameter ("loop0.fileName").get());
    engine->getParameter ("loop0.fileName")->getValue()->setFromString ("vendril:Test Bank/kick.wav");

    int readyPipe[2];
    ASSERT_EQ (pipe (readyPipe), 0);
    const auto holdMilliseconds = LibraryLimits::busyTimeoutMilliseconds + 500;
    const auto child = holdImportLockInChildProcess (library->getDatabase().getPath(), holdMilliseconds, readyPipe);
    char ready = 0;
    ASSERT_EQ (read (readyPipe[0], &ready, 1), 1);
    close (readyPipe[0]);
    ASSERT_EQ (ready, 1);

    constexpr int tagWrites = 20, ratingWrites = 20, userbankWrites = 20;
    juce::StringArray tagErrors, ratingErrors, userbankErrors;
    std::thread tagger ([&] {
        for (int i = 0; i < tagWrites; ++i)
            tagErrors.add (library->setTags ({ tagged }, "t" + juce::String (i)));
    });
    std::thread rater ([&] {
        for (int i = 0; i < ratingWrites; ++i)
            ratingErrors.add (library->setRating ({ rated }, i % 6));
    });
    std::thread userbanks ([&] {
        for (int i = 0; i < userbankWrites; ++i)
            userbankErrors.add (library->getUserbankRoot()->createUserbank ("u" + juce::String (i), *engine));
    });
    tagger.join();
    rater.join();
    userbanks.join();
    vendril::test::pumpPendingMessages();

    int status = -1;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    juce::StringArray noErrors;
    for (int i = 0; i < tagWrites + ratingWrites + userbankWrites; ++i)
        noErrors.add ({});
    juce::StringArray errors (tagErrors);
    errors.addArray (ratingErrors);
    errors.addArray (userbankErrors);
    EXPECT_EQ (errors, noErrors);

    // Each tag write replaces the sample's tags: the last one is left. Every userbank is there.
    EXPECT_EQ (db->queryStrings ("SELECT tag FROM SampleTag WHERE sampleId=" + juce::String (tagged)),
               juce::StringArray ("t" + juce::String (tagWrites - 1)));
    EXPECT_EQ (library->getRating (rated), (ratingWrites - 1) % 6);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Userbank WHERE url GLOB 'userbank:u*'"), userbankWrites);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM UserbankSample"), userbankWrites);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Soundbank WHERE title='Held'"), 1);
    EXPECT_EQ (db->integrityCheck(), "ok");
}

/** Runs each task at once on the calling thread, as the windowless runner does, and keeps what
    the task said. Outlives every library (the runner must). */
class RecordingTaskRunner : public ProgressTaskRunner
{
public:
    void runTask (ProgressTask task) override
    {
        shown.add (task.title + ": " + task.message);
        ProgressTaskRunner::runTask (std::move (task));
    }

    juce::StringArray shown;
};

RecordingTaskRunner& recordingRunner()
{
    static RecordingTaskRunner runner;
    return runner;
}

// A write the screens ask for runs at once while nobody else writes; while another connection
// holds the write lock, it waits behind a task that says so, then runs and is applied.
TEST_F (WritesDuringImport, AScreenWriteWaitsBehindATaskOnlyWhileAnotherWriterHoldsTheLock)
{
    ASSERT_EQ (add (vendril::test::makeStandardTestBank()), "");
    const auto kick = (juce::int64) db->queryInt ("SELECT id FROM Sample WHERE name='kick.wav'");
    auto& runner = recordingRunner();
    runner.shown.clear();
    library->setProgressTaskRunner (runner);

    const auto tagsOfKick = [this, kick] { return db->queryStrings ("SELECT tag FROM SampleTag WHERE sampleId=" + juce::String (kick)); };
    juce::StringArray results;
    const auto record = [&results] (const juce::String& error) { results.add ("done:" + error); };

    library->runWrite (
        "Saving tags", [this, kick] { return library->setTags ({ kick }, "free"); }, record);
    EXPECT_EQ (runner.shown, juce::StringArray());
    EXPECT_EQ (tagsOfKick(), juce::StringArray ("free"));

    std::promise<void> holding;
    std::thread holder ([this, &holding] {
        SQLiteTransaction hold (library->getDatabase(), SQLiteTransaction::Lock::immediate);
        holding.set_value();
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
    });
    holding.get_future().wait();

    library->runWrite (
        "Saving tags", [this, kick] { return library->setTags ({ kick }, "waited"); }, record);
    holder.join();

    EXPECT_EQ (runner.shown, juce::StringArray ("Saving tags: " + juce::String (VendrilSampleLibrary::writeWaitingText)));
    EXPECT_EQ (tagsOfKick(), juce::StringArray ("waited"));
    EXPECT_EQ (results, juce::StringArray ("done:", "done:"));
}
} // namespace

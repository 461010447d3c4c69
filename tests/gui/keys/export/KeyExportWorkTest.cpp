/*
 * Exports original samples out of a soundbank library into a folder and checks the file names, the
 * progress and the report. The fixture writes a soundbank archive, adds it to a library below a
 * home of its own and calls KeyExportWork::run directly, with a Control that decides when to stop.
 * One test goes through KeyExportWork::start instead, where dialogs are scripted and the work ends
 * only while messages are pumped. The last test exports samples whose names point out of the
 * folder and compares the folder tree before and after.
 */
#include "gui/keys/export/ExportOriginalSampleTask.h"

#include "library/database/VendrilLibraryDatabase.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** A task control whose stop request is a condition of the test's. */
class Control final : public ProgressTaskControl
{
public:
    // Without a condition the task is never asked to stop.
    explicit Control (std::function<bool()> stopWhen = [] { return false; }) : stop (std::move (stopWhen)) {}
    bool shouldExit() const override { return stop(); }

private:
    std::function<bool()> stop;
};

/** A library holding "Alpha": five loops in "Loops" and two different samples both named
    "Kick.wav"; exports go to a folder of their own. */
class OriginalExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* path : paths)
            alpha.addWav (path);
        std::atomic<double> progress { 0.0 };
        // addSoundbank returns an error text, empty on success. A failure here ends SetUp and
        // keeps the test body from running.
        ASSERT_EQ (library.addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");
        folder.createDirectory();
    }

    // An empty path stands for a key without a sample and gives an empty URL; "Loops/1.wav" gives
    // "vendril:Alpha/Loops/1.wav".
    static KeyExportWork::Entry entry (int key, const juce::String& path) { return { key, path.isEmpty() ? juce::String() : "vendril:Alpha/" + path }; }

    KeyExportWork::Report run (const std::vector<KeyExportWork::Entry>& entries, ProgressTaskControl& control)
    {
        return KeyExportWork::run (entries, ExportOriginalSampleTask::makeExport (folder, library), control);
    }

    juce::MemoryBlock bytesOf (const juce::String& name) const
    {
        juce::MemoryBlock bytes;
        folder.getChildFile (name).loadFileAsData (bytes);
        return bytes;
    }

    // Lists folders as well as files, so a stray subfolder would show up too. Sorted, since the
    // order of a directory listing is not fixed.
    juce::StringArray exportedNames() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (file.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    static constexpr const char* paths[] = { "Loops/1.wav", "Loops/2.wav", "Loops/3.wav", "Loops/4.wav", "Loops/5.wav", "A/Kick.wav", "B/Kick.wav" };

    // The library and the export folder are built from home, so home must be declared before them.
    ScopedHome home;
    TestSoundbank alpha { "Alpha" };
    VendrilLibraryDatabase library { home.getChildFile ("data") };
    juce::File folder = home.getChildFile ("exports");
};

TEST_F (OriginalExport, ACancelAfterTheSecondKeyLeavesTwoFilesAndNoFailure)
{
    // The condition counts the files on disk, so the stop comes after the second key whatever the
    // speed of the export. The three keys left over are neither written nor failures, and the
    // progress stays below 1.
    Control control ([this] { return folder.getNumberOfChildFiles (juce::File::findFiles) >= 2; });
    const auto report = run ({ entry (0, "Loops/1.wav"), entry (1, "Loops/2.wav"), entry (2, "Loops/3.wav"), entry (3, "Loops/4.wav"), entry (4, "Loops/5.wav") },
                             control);

    EXPECT_EQ (exportedNames(), juce::StringArray ("1.wav", "2.wav"));
    EXPECT_EQ (report.written.size(), 2);
    EXPECT_TRUE (report.failures.isEmpty());
    EXPECT_LT (control.progress.load(), 1.0);
}

TEST_F (OriginalExport, ASampleNameWrittenBeforeInTheRunTakesTheNextFreeName)
{
    folder.getChildFile ("Kick.wav").replaceWithText ("an earlier run");
    Control control;
    // "Kick.wav" from before the run is overwritten by key 0. Key 2 then finds that name used in
    // this run and gets "Kick2.wav", and key 3 gets "Kick3.wav" although its sample was already
    // exported for key 0.
    const auto report = run ({ entry (0, "A/Kick.wav"), entry (1, ""), entry (2, "B/Kick.wav"), entry (3, "A/Kick.wav") }, control);

    EXPECT_EQ (exportedNames(), juce::StringArray ("Kick.wav", "Kick2.wav", "Kick3.wav"));
    EXPECT_EQ (bytesOf ("Kick.wav"), alpha.getBytes ("A/Kick.wav")) << "the earlier run's file is replaced, this run's stays";
    EXPECT_EQ (bytesOf ("Kick2.wav"), alpha.getBytes ("B/Kick.wav"));
    EXPECT_EQ (bytesOf ("Kick3.wav"), alpha.getBytes ("A/Kick.wav"));
    EXPECT_EQ (report.firstFile, folder.getChildFile ("Kick.wav"));
    EXPECT_EQ (report.numSamples, 3) << "the empty key is no sample";
    EXPECT_EQ (control.progress.load(), 1.0);
}

TEST_F (OriginalExport, FailuresAreReportedOnceAtTheEndAndTheFirstFileIsRevealed)
{
    ScriptedDialogService dialogs;
    // The missing sample stands in the middle to show that a failure does not end the run: the
    // third entry is still written.
    KeyExportWork::start (dialogs, { entry (0, "Loops/1.wav"), entry (1, "Nowhere.wav"), entry (2, "Loops/2.wav") },
                          ExportOriginalSampleTask::makeExport (folder, library));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogs.getNumCompletedTasks() == 1; }));

    EXPECT_EQ (exportedNames(), juce::StringArray ("1.wav", "2.wav"));
    ASSERT_EQ (dialogs.getRequests ("task").size(), 1u);
    EXPECT_EQ (dialogs.getRequests ("task")[0].title, "Exporting Loops");
    EXPECT_EQ (dialogs.getRequests ("task")[0].buttons, juce::StringArray ("Cancel"));
    ASSERT_EQ (dialogs.getRequests ("reveal").size(), 1u);
    EXPECT_EQ (dialogs.getRequests ("reveal")[0].text, folder.getChildFile ("1.wav").getFullPathName());
    ASSERT_EQ (dialogs.getRequests ("message").size(), 1u);
    EXPECT_EQ (dialogs.getRequests ("message")[0].title, "Export incomplete");
    EXPECT_EQ (dialogs.getRequests ("message")[0].text, "1 of 3 samples could not be exported:\nNowhere.wav: Could not open vendril:Alpha/Nowhere.wav");
}

TEST (KeyExportFailures, ShowTenLinesAtMost)
{
    KeyExportWork::Report report;
    report.numSamples = 14;
    for (int i = 1; i <= 12; ++i)
        report.failures.add (juce::String (i) + ".wav: gone");

    auto lines = juce::StringArray::fromLines (KeyExportWork::describeFailures (report));
    // The heading, ten failures and the dots make 12 lines; the last two of the 12 failures are
    // left out.
    EXPECT_EQ (lines.size(), 12);
    EXPECT_EQ (lines[0], "12 of 14 samples could not be exported:");
    EXPECT_EQ (lines[10], "10.wav: gone");
    EXPECT_EQ (lines[11], "...");
    // A report without failures gives an empty text, not a heading with a count of 0.
    EXPECT_EQ (KeyExportWork::describeFailures ({}), "");
}
} // namespace

//==================================================================================================

/** Every file and folder below the folder, as paths relative to it. */
juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        paths.add (file.getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}

TEST (HostileArchive, SamplesWhoseNamesLeaveTheFolderStayInsideIt)
{
    ScopedHome home;
    TestSoundbank bank ("../../Up");
    for (const auto* path : { "../Out.wav", "..\\Back.wav", "/abs/Abs.wav", "Loops/../../Deep.wav", "Loops/.." })
        bank.addWav (path);
    VendrilLibraryDatabase library (home.getChildFile ("data"));
    std::atomic<double> progress { 0.0 };
    library.addSoundbank (bank.write (home.getChildFile ("archives"), "hostile.vendril"), progress);

    std::vector<KeyExportWork::Entry> entries;
    // Takes whatever samples the library accepted from the archive, so the counts at the end do
    // not depend on how many of the five names it takes.
    for (int i = 0; i < library.getNumSoundbanks(); ++i)
        for (auto* sample : library.getSoundbank (i)->collectSamples())
            entries.push_back ({ static_cast<int> (entries.size()), sample->getUrl() });
    // Four URLs the library does not hold. They follow the real ones and must each end as a
    // failure.
    for (const auto* url : { "vendril:../../Up/../Out.wav", "vendril:/abs/Abs.wav", "vendril:..\\..\\Back.wav", "vendril:.." })
        entries.push_back ({ static_cast<int> (entries.size()), url });

    // The export folder lies one level down, so that a file climbing out of it by one step would
    // appear in the tree listed from "exports".
    const auto folder = home.getChildFile ("exports/inner");
    folder.createDirectory();
    const auto outside = home.getChildFile ("exports");
    const auto before = treeOf (outside);
    Control control;
    const auto report = KeyExportWork::run (entries, ExportOriginalSampleTask::makeExport (folder, library), control);

    auto after = treeOf (outside);
    // Each written file must lie directly in the export folder. Taking its path out of the new
    // listing leaves the old one, unless something else was created as well.
    for (const auto& file : report.written)
    {
        EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();
        after.removeString (file.getRelativePathFrom (outside));
    }
    EXPECT_EQ (after, before) << "nothing but the written files below the export folder";
    EXPECT_EQ (report.written.size(), static_cast<int> (entries.size()) - 4) << "every sample the library took in";
    EXPECT_EQ (report.failures.size(), 4) << "the library opens none of the made-up URLs";
}

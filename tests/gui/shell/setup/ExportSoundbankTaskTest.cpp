#include "gui/shell/setup/ExportSoundbankTask.h"

#include "player/engine/LoopExport.h"
#include "tests/library/support/LibraryFixture.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

/** A control whose stop question is the test's. */
class StopWhen final : public ProgressTaskControl
{
public:
    explicit StopWhen (std::function<bool()> condition) : stop (std::move (condition)) {}
    bool shouldExit() const override { return stop(); }

private:
    std::function<bool()> stop;
};

class SoundbankExport : public LibraryFixture
{
protected:
    ExportSoundbankTask::Report exportBank (
        const juce::String& title, std::function<bool()> stop = [] { return false; })
    {
        StopWhen control (std::move (stop));
        auto report = ExportSoundbankTask (library->getSoundbankByTitle (title), target, *library).run (control);
        EXPECT_EQ (control.progress.load(), 1.0);
        return report;
    }

    /** Every file below the folder, as paths relative to it. */
    juce::StringArray filesBelow (const juce::File& root) const
    {
        juce::StringArray found;
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true))
            found.add (file.getRelativePathFrom (root));
        found.sort (false);
        return found;
    }

    juce::File target = folder.getChildFile ("export");
};

// Each sample lands below <folder>/<title>/ at its path in the archive, byte for byte; nothing
// is reported.
TEST_F (SoundbankExport, WritesEverySampleAtItsArchivePath)
{
    TestSoundbank bank ("Bank");
    const juce::StringArray paths { "Drums/Kick 1.wav", "Loops/Sub/bass.wav", "top.wav" };
    for (const auto& path : paths)
        bank.addWav (path);
    bank.addOtherFile ("readme.txt", "no sample");
    ASSERT_EQ (add (bank), "");

    const auto report = exportBank ("Bank");
    EXPECT_EQ (report.exported, 3);
    EXPECT_EQ (report.total, 3);
    EXPECT_EQ (report.describeShortfall(), "");
    EXPECT_EQ (filesBelow (target).joinIntoString ("|"), "Bank/Drums/Kick 1.wav|Bank/Loops/Sub/bass.wav|Bank/top.wav");
    for (const auto& path : paths)
    {
        juce::MemoryBlock written;
        ASSERT_TRUE (target.getChildFile ("Bank/" + path).loadFileAsData (written)) << path;
        EXPECT_EQ (written, bank.getBytes (path)) << path;
    }
}

// Entry names that climb out of the folder or name an absolute path write nothing anywhere and
// are listed with their reason; the plain one beside them is written.
TEST_F (SoundbankExport, HostileEntryNamesWriteNothingAndAreListed)
{
    TestSoundbank bank ("Bank");
    bank.addWav ("../evil.wav");
    const auto absolute = folder.getChildFile ("absolute.wav");
    bank.addWav (absolute.getFullPathName());
    bank.addWav ("good.wav");
    ASSERT_EQ (add (bank), "");

    const auto report = exportBank ("Bank");
    EXPECT_EQ (report.total, 3);
    EXPECT_EQ (report.exported, 1);
    EXPECT_EQ (filesBelow (folder.get()).joinIntoString ("|").contains ("evil.wav"), false);
    EXPECT_FALSE (absolute.exists());
    EXPECT_EQ (filesBelow (target).joinIntoString ("|"), "Bank/good.wav");

    const auto text = report.describeShortfall();
    EXPECT_TRUE (text.startsWith ("1 of 3 samples exported\n\n")) << text;
    EXPECT_TRUE (text.contains ("evil.wav: the path leaves the target folder")) << text;
    EXPECT_TRUE (text.contains ("absolute.wav: the path leaves the target folder")) << text;
}

struct TargetCase
{
    const char* url;
    const char* relative; // empty: refused
};

class ExportTargets : public ::testing::TestWithParam<TargetCase>
{
};

// Only URLs whose every part is a plain name have a target.
TEST_P (ExportTargets, FollowThePlainPartsOfTheUrl)
{
    const juce::File folder ("/export");
    const auto target = ExportSoundbankTask::findTarget (folder, GetParam().url);
    const juce::String relative (GetParam().relative);
    EXPECT_EQ (target, relative.isEmpty() ? juce::File() : folder.getChildFile (relative));
}

INSTANTIATE_TEST_SUITE_P (Urls, ExportTargets,
                          ::testing::Values (TargetCase { "vendril:Bank/Loops/a.wav", "Bank/Loops/a.wav" }, TargetCase { "vendril:Bank/a b.wav", "Bank/a b.wav" },
                                             TargetCase { "vendril:Bank/../evil.wav", "" }, TargetCase { "vendril:Bank//tmp/x.wav", "" },
                                             TargetCase { "vendril:../x.wav", "" }, TargetCase { "vendril:./x.wav", "" },
                                             TargetCase { "vendril:Bank/a\\..\\..\\x.wav", "" }, TargetCase { "vendril:Bank/", "" },
                                             TargetCase { "vendril:", "" }, TargetCase { "usersample:Set/1", "" }));

// Cancelling after the second of five samples keeps those two and reports the rest; cancelling
// within a sample's copy leaves neither it nor a temporary file.
TEST_F (SoundbankExport, CancellingKeepsWhatWasWrittenAndReportsTheRest)
{
    TestSoundbank bank ("Bank");
    juce::MemoryBlock large ((size_t) copyChunkBytes * 4 + 100, true);
    for (int i = 1; i <= 5; ++i)
        bank.getWriter().addFile ("L/s" + juce::String (i) + ".wav", large);
    ASSERT_EQ (add (bank), "");
    const auto loops = target.getChildFile ("Bank/L");

    auto report = exportBank ("Bank", [&loops] { return loops.getChildFile ("s2.wav").exists(); });
    EXPECT_EQ (filesBelow (target).joinIntoString ("|"), "Bank/L/s1.wav|Bank/L/s2.wav");
    EXPECT_EQ (loops.getChildFile ("s2.wav").getSize(), (juce::int64) large.getSize());
    EXPECT_EQ (report.exported, 2);
    EXPECT_TRUE (report.describeShortfall().startsWith ("2 of 5 samples exported\n\n"));
    EXPECT_EQ (report.failures.size(), 3);
    EXPECT_TRUE (report.failures[0].endsWith ("s3.wav: Cancelled")) << report.failures[0];

    target.deleteRecursively();
    // The first sample's copy under way: its temporary file is the one file in the folder.
    report = exportBank ("Bank", [&loops] { return loops.getNumberOfChildFiles (juce::File::findFiles) == 1 && ! loops.getChildFile ("s1.wav").exists(); });
    EXPECT_EQ (report.exported, 0);
    EXPECT_EQ (filesBelow (target).size(), 0);
    EXPECT_TRUE (report.describeShortfall().startsWith ("0 of 5 samples exported"));
}
} // namespace

/*
 * Tests copying a soundbank entry unchanged into the export folder, and the helpers that choose
 * the file name, the tempo text and the bits per sample. The fixture writes a bank to a temporary
 * folder, imports it into a library and then exports entries by setting the file name of loop 0.
 * The stream tests call the copy function directly with input that ends early or is stopped. After
 * a failure they check both the old target and the number of items in the export folder, so a
 * leftover temporary file is noticed.
 */
#include "player/engine/LoopExport.h"

#include "library/database/VendrilLibraryDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/WavFileMaker.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
using namespace vendril::test;

const juce::String bankTitle ("Export Bank");

/** An engine and a library holding one soundbank whose entries reach for places outside any
    folder they are copied into. */
class SampleExport : public EngineFixture
{
protected:
    // The base class has already set up the home folder and an engine without a library; the
    // library here is handed to each export call instead.
    SampleExport() : library (std::make_unique<VendrilLibraryDatabase> (libraryFolder.getChildFile ("data")))
    {
        // Three of these entries end in x.wav, so their exports share one target; addWav gives
        // each different bytes, which shows whose content arrived.
        for (const auto* entry : { "Loops/x.wav", "../../x.wav", "/x.wav", "Loops/y.wav" })
            bank.addWav (entry);
        bank.getWriter().addFile ("Loops/deep.wav", vendril::tools::makeWavFile (
                                                        64, [] (int, int) { return 0.0f; }, 44100.0, 2, 24));
        bank.addOtherFile ("Loops/text.wav", "RIFF but no wave");

        archive = bank.write (libraryFolder.getChildFile ("archives"), "bank.vendril");
        // An empty text means success. GoogleTest's ASSERT macros return from the function and
        // cannot be used in a constructor, so a failed import is only recorded here.
        EXPECT_EQ (library->addSoundbank (archive, progress), "");
        exportFolder = VendrilSettings::getInstance()->getExportFolder();
    }

    ~SampleExport() override
    {
        // The library goes before the default path is cleared, so the next test starts without a
        // default that points into this test's folder.
        library.reset();
        SQLiteDatabase::setDefaultPath ({});
    }

    ExportResult exportEntry (const juce::String& entry)
    {
        auto& loop = *engine->getLoop (0);
        // The entry is appended as it is: "../../x.wav" gives "vendril:Export Bank/../../x.wav",
        // so the dots reach the export code unaltered.
        loopParameter (0, "fileName").getValue()->setFromString ("vendril:" + bankTitle + "/" + entry);
        return engine->exportOriginalSample (loop, *library);
    }

    /** Every file below the home folder, where the export folder lies a few levels down. */
    std::set<juce::String> filesAroundExportFolder() const
    {
        std::set<juce::String> paths;
        for (const auto& file : home.get().findChildFiles (juce::File::findFiles, true))
            paths.insert (file.getFullPathName());
        return paths;
    }

    static juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    TemporaryFolder libraryFolder;
    std::unique_ptr<VendrilLibraryDatabase> library;
    std::atomic<double> progress { 0.0 };
    TestSoundbank bank { bankTitle };
    juce::File archive;
    juce::File exportFolder;
};

TEST_F (SampleExport, WritesTheEntryBytesUnderItsFileNameAndNowhereElse)
{
    const auto target = exportFolder.getChildFile ("x.wav");

    for (const auto* entry : { "Loops/x.wav", "../../x.wav", "/x.wav" })
    {
        SCOPED_TRACE (entry);
        // Taken before the export. In the second and third round the target already exists, so the
        // insert changes nothing and the export has to overwrite the file of the round before.
        auto expected = filesAroundExportFolder();
        expected.insert (target.getFullPathName());

        const auto result = exportEntry (entry);
        ASSERT_TRUE (result.succeeded()) << result.error;
        EXPECT_EQ (result.file, target);
        EXPECT_EQ (contentOf (target), bank.getBytes (entry));
        EXPECT_EQ (filesAroundExportFolder(), expected);
    }
}

TEST (ExportedSampleFileName, IsTheLastSegmentMadeLegal)
{
    // The last segment of "a/b:c?.wav" is "b:c?.wav", and dropping the colon and question mark
    // leaves "bc.wav". A segment that is empty or only dots falls back to "sample".
    const std::pair<const char*, const char*> cases[] = {
        { "vendril:B/Loops/x.wav", "x.wav" },
        { "vendril:B/a/b:c?.wav", "bc.wav" },
        { "vendril:B/Loops/..", "sample" },
        { "vendril:B/Loops/.", "sample" },
        { "vendril:B/Loops/", "sample" },
        { "x.wav", "x.wav" },
    };

    for (const auto& [url, name] : cases)
        EXPECT_EQ (exportedSampleFileName (url), name) << url;
}

TEST (RenderedLoopTarget, NamesTheSampleAndTempoAndCountsUpPastTakenNames)
{
    // At most three decimals, without trailing zeros: 400 / 3 becomes "133.333", while 120.0
    // becomes plain "120".
    const std::pair<double, const char*> tempi[] = { { 120.0, "120" }, { 97.5, "97.5" }, { 400.0 / 3.0, "133.333" }, { 60.25, "60.25" } };
    for (const auto& [bpm, text] : tempi)
        EXPECT_EQ (exportTempoText (bpm), text) << bpm;

    const TemporaryFolder folder;
    // The name is cut at its first dot, so "Drum.Loop 120.wav" contributes only "Drum".
    const juce::String url ("vendril:Bank/Loops/Drum.Loop 120.wav");
    for (const auto* name : { "Drum-mod@120bpm.wav", "Drum-mod@120bpm2.wav", "Drum-mod@120bpm3.wav" })
    {
        const auto target = renderedLoopTarget (folder.get(), url, 120.0);
        EXPECT_EQ (target, folder.getChildFile (name));
        // Takes the name, so the next round must move on to the suffix 2 and then 3.
        target.create();
    }

    EXPECT_EQ (renderedLoopTarget (folder.get(), "vendril:Bank/../..", 97.5), folder.getChildFile ("sample-mod@97.5bpm.wav"));
    // Nothing stands before the first dot of ".hidden.wav", hence "sample".
    EXPECT_EQ (renderedLoopTarget (folder.get(), "vendril:Bank/.hidden.wav", 97.5), folder.getChildFile ("sample-mod@97.5bpm.wav"));
}

TEST_F (SampleExport, BitsPerSampleFollowTheSoundbankWavFileOtherwiseSixteen)
{
    const std::pair<const char*, int> cases[] = {
        { "Loops/deep.wav", 24 },
        { "Loops/x.wav", 16 },
        { "Loops/text.wav", 16 },
        { "Loops/none.wav", 16 }
    };

    for (const auto& [entry, bits] : cases)
        EXPECT_EQ (exportBitsPerSample (library->createInputStream ("vendril:" + bankTitle + "/" + entry)), bits) << entry;
}

/** A stream that claims length bytes and ends after half of them, as a file cut short does. */
class CutStream final : public juce::InputStream
{
public:
    explicit CutStream (juce::int64 length) : total (length) {}

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total / 2; }
    juce::int64 getPosition() override { return position; }
    // The stream cannot seek; it only agrees to stay where it is.
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

    int read (void* destination, int maxBytes) override
    {
        // With a length of 100000 the reads add up to 50000 bytes. After that count is 0, which a
        // reader takes as the end although the stated length is not reached.
        const auto count = static_cast<int> (std::min<juce::int64> (maxBytes, total / 2 - position));
        std::memset (destination, 0x5a, static_cast<size_t> (count));
        position += count;
        return count;
    }

private:
    const juce::int64 total;
    juce::int64 position = 0;
};

TEST_F (SampleExport, AStreamEndingHalfWayLeavesTheOldTargetAndNoTemporaryFile)
{
    const auto target = exportFolder.getChildFile ("y.wav");
    target.replaceWithText ("old");

    CutStream cut (100000);
    const auto result = copyStreamToFile (cut, "cut", target);
    EXPECT_TRUE (result.error.startsWith ("Could not read cut")) << result.error;
    EXPECT_EQ (target.loadFileAsString(), "old");
    // JUCE lists hidden files here too, so a temporary file with a leading dot would also raise
    // the count above the one old target.
    EXPECT_EQ (exportFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    // A whole stream replaces it.
    ASSERT_TRUE (exportEntry ("Loops/y.wav").succeeded());
    EXPECT_EQ (contentOf (target), bank.getBytes ("Loops/y.wav"));
}

// A copy asked to stop between two chunks ends at once as stopped, and leaves the old target and
// no temporary file behind; asked about once per chunk until then.
TEST_F (SampleExport, AStoppedCopyLeavesTheOldTargetAndNoTemporaryFile)
{
    const auto target = exportFolder.getChildFile ("z.wav");
    target.replaceWithText ("old");

    juce::MemoryBlock bytes ((size_t) copyChunkBytes * 3, true);
    // The stream refers to the block without copying it, so bytes has to outlive input.
    juce::MemoryInputStream input (bytes, false);
    int asked = 0;
    // The first question is answered with no and one chunk is copied; the second is answered with
    // yes. The position of exactly one chunk below shows that the question comes before each read.
    const auto result = copyStreamToFile (input, "memory", target, [&asked] { return ++asked == 2; });

    EXPECT_EQ (result.error, copyStoppedText);
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (input.getPosition(), copyChunkBytes);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (exportFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    input.setPosition (0);
    ASSERT_TRUE (copyStreamToFile (input, "memory", target, [] { return false; }).succeeded());
    EXPECT_EQ (target.getSize(), (juce::int64) bytes.getSize());
}

TEST_F (SampleExport, ATargetThatCannotBeWrittenOrAUrlThatCannotBeOpenedIsAnError)
{
    // A folder in the target's place: the copy is made but cannot replace it.
    const auto target = exportFolder.getChildFile ("x.wav");
    // Creating a file also creates its missing parents, so x.wav becomes a folder that is not
    // empty and cannot simply be replaced by a file.
    ASSERT_TRUE (target.getChildFile ("inside").create().wasOk());

    const auto blocked = exportEntry ("Loops/x.wav");
    EXPECT_FALSE (blocked.succeeded());
    EXPECT_TRUE (blocked.error.contains (target.getFullPathName())) << blocked.error;
    EXPECT_TRUE (target.getChildFile ("inside").existsAsFile());

    const auto missing = exportEntry ("Loops/none.wav");
    EXPECT_FALSE (missing.succeeded());
    EXPECT_EQ (exportFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1)
        << "nothing but the folder in the way";
}
} // namespace

/*
 * Runs soundbank imports through the library with the real dialog service showing their progress.
 * Each test writes an archive into a temporary folder, starts the import and pumps messages until
 * the completion callback has stored its error text, where an empty text means success. One
 * archive is large enough for its progress window to be watched, the other is no archive at all.
 */
#include "gui/editor/JuceDialogService.h"

#include "library/database/VendrilLibraryDatabase.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using vendril::test::findAlertWindow;
using vendril::test::findDescendant;
using vendril::test::progressBarValue;
using vendril::test::pumpMessagesUntil;

class ImportProgress : public ::testing::Test
{
protected:
    // The library is declared last, so it is destroyed first, while the dialog service it was
    // given and the folder it works in still exist.
    ImportProgress() { library.setProgressTaskRunner (dialogs); }

    vendril::test::TemporaryFolder folder;
    JuceDialogService dialogs;
    VendrilLibraryDatabase library { folder.get() };
};

// Importing a large archive shows "Importing <name>..." with a bar that moves while the import
// runs and no cancel button; the completion gets no error and the bank is in the library.
TEST_F (ImportProgress, ALargeImportShowsItsNameAndAnAdvancingBarWithoutCancel)
{
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Big Bank", "Techno", "9001-BIG", "true");
    const auto wav = vendril::tools::makeToneWavFile (64, 440.0);
    // The files fall into 20 folders of 100, so i = 1999 goes to "Loops/Kit 19". The number keeps
    // the import running long enough for several bar positions to be seen.
    for (int i = 0; i < 2000; ++i)
        writer.addFile ("Loops/Kit " + juce::String (i / 100) + "/01drm120_" + juce::String (i) + ".wav", wav);
    const auto archive = folder.getChildFile ("Big Bank.vendril");
    ASSERT_TRUE (writer.writeTo (archive));

    // An optional is needed because success delivers an empty string, which must differ from "not
    // finished yet".
    std::optional<juce::String> done;
    library.addSoundbankWithProgress (archive, [&] (const juce::String& error) { done = error; });

    const juce::String title ("Importing Big Bank.vendril...");
    // Waiting for the completion as well lets an import that ends without a window fail at the
    // check below and not run into the timeout.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findAlertWindow (title) != nullptr || done.has_value(); }));
    auto* window = findAlertWindow (title);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getNumButtons(), 0);
    auto* bar = findDescendant<juce::ProgressBar> (*window);
    ASSERT_NE (bar, nullptr);

    juce::SortedSet<double> seen;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        // The bar belongs to the window, so the window is looked up again before every read; once
        // it has closed, the pointer must not be used.
        if (findAlertWindow (title) != nullptr)
            seen.add (progressBarValue (*bar));
        return done.has_value();
    },
                                    60000));

    EXPECT_EQ (*done, juce::String());
    // The set holds each value once, so repeated reads of a standing bar do not count. Two
    // different values strictly between 0 and 1 show that it moved.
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

/*
 * Checks what the settings make of their file when it is unreadable, cannot be written, exists
 * only at the older place or holds folder keys. Files a test needs are laid out below the
 * fixture's home before getInstance, because the file is read while the object is built. The
 * checks then set the getters' answers against what stored() parses from disk and what was logged.
 * Setting a chooser folder saves at once, so tests use it to force a write without pumping
 * messages.
 */
#include "tests/player/settings/support/SettingsFixture.h"

#include <functional>
#include <random>

namespace
{
class SettingsFile : public vendril::test::SettingsFixture
{
};

// A file's bytes or a folder's entries, to see that something was kept as it was.
juce::String describe (const juce::File& file)
{
    // The prefixes keep a folder and a file from comparing equal. A folder is described by its
    // direct entries' names alone.
    if (file.isDirectory())
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (file, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        return "folder: " + names.joinIntoString (", ");
    }

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return "file: " + bytes.toBase64Encoding();
}

//==============================================================================
struct BadFileCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Gets a path whose parent folder exists and puts the bad content there. Returning nothing
    // lets it use ASSERT_TRUE, which on failure leaves only this function.
    std::function<void (const juce::File&)> make;
};

class UnreadableSettingsFiles : public vendril::test::SettingsFixture, public ::testing::WithParamInterface<BadFileCase>
{
};

// Every bad file holds a tooltip delay other than the default, which must not come through.
const char* const goodText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                             "  <VALUE name=\"tooltipDelayMs\" val=\"50ms\"/>\n"
                             "  <VALUE name=\"guiWidthOnStartup\" val=\"Large\"/>\n</PROPERTIES>\n";

TEST_P (UnreadableSettingsFiles, GiveTheDefaultsOneLoggedLineAndAreKeptAside)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    GetParam().make (settingsFile());
    // Taken before getInstance, since by the end another file stands at this path.
    const auto original = describe (settingsFile());

    const auto settings = VendrilSettings::getInstance();
    ASSERT_NE (settings, nullptr);
    // goodText holds 50 and Large, which stands for 700, so 1000 and 525 cannot have come from it.
    EXPECT_EQ (settings->getTooltipDelayMsParameter()->getValue()->getAsInt(), 1000);
    EXPECT_EQ (settings->getGuiWidthOnStartupParameter()->getValue()->getAsInt(), 525);

    const auto lines = settingsLogLines();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].contains (settingsFile().getFullPathName())) << lines[0];

    settings->setSampleFolder (documents().getChildFile ("Loops"));

    const auto aside = settingsFile().getSiblingFile ("Vendril Player.xml.unreadable");
    EXPECT_EQ (describe (aside), original);
    EXPECT_EQ (stored()["sampleFolder"], documents().getChildFile ("Loops").getFullPathName());
    EXPECT_EQ (settingsLogLines().size(), 1);
}

INSTANTIATE_TEST_SUITE_P (
    Table, UnreadableSettingsFiles,
    ::testing::Values (
        BadFileCase { "RandomBytes",
                      [] (const juce::File& file) {
                          constexpr unsigned seed = 19;
                          std::mt19937 random (seed);
                          juce::MemoryBlock bytes (512);
                          for (size_t i = 0; i < bytes.getSize(); ++i)
                              bytes[i] = static_cast<char> (random());
                          ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
                      } },
        BadFileCase { "Empty", [] (const juce::File& file) { ASSERT_TRUE (file.create()); } },
        BadFileCase { "XmlCutInTheMiddle",
                      [] (const juce::File& file) {
                          const juce::String text (goodText);
                          // The first guiWidth is inside the second entry's name attribute, so the
                          // text ends in an open tag, after the complete tooltipDelayMs entry.
                          ASSERT_TRUE (file.replaceWithText (text.substring (0, text.indexOf ("guiWidth"))));
                      } },
        BadFileCase { "AnotherRootElement",
                      [] (const juce::File& file) {
                          // Replaces the opening and the closing tag alike, so the XML stays well
                          // formed and only the root's name is wrong.
                          ASSERT_TRUE (file.replaceWithText (juce::String (goodText).replace ("PROPERTIES", "SETTINGS")));
                      } },
        BadFileCase { "AFolderInItsPlace",
                      [] (const juce::File& file) {
                          ASSERT_TRUE (file.createDirectory());
                          // The entry makes describe give "folder: inside.txt", so an empty folder
                          // under the new name would not pass.
                          ASSERT_TRUE (file.getChildFile ("inside.txt").replaceWithText (goodText));
                      } }),
    [] (const ::testing::TestParamInfo<BadFileCase>& testCase) { return std::string (testCase.param.name); });

TEST_F (SettingsFile, ASaveThatCannotHappenKeepsTheChangeAndLogsOnce)
{
    // A plain file where the settings folder should be: nothing can be written below it.
    const auto blocker = home.getChildFile (".config/quellmark");
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    const auto settings = VendrilSettings::getInstance();
    EXPECT_TRUE (settingsLogLines().isEmpty()) << "a missing file is no fault";

    ASSERT_EQ (settings->getRenderCacheMaxSizeGbParameter()->getValue()->setFromDouble (2.5), 0);
    // The change itself writes nothing; the attempt comes with the delayed save, so messages are
    // pumped until its error line shows up.
    ASSERT_TRUE (vendril::test::pumpMessagesUntil ([&] { return ! settingsLogLines().isEmpty(); }, saveTimeoutMilliseconds));

    // Two more saves, tried at once, that fail for the same reason. They must add no line to the
    // one already logged.
    settings->setSampleFolder (documents());
    settings->setUserbankFolder (documents());

    const auto lines = settingsLogLines();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("VendrilSettings\tERROR\t")) << lines[0];
    EXPECT_TRUE (lines[0].contains (settingsFile().getFullPathName())) << lines[0];
    EXPECT_EQ (settings->getRenderCacheMaxSizeGbParameter()->getValue()->getAsDouble(), 2.5);
    EXPECT_EQ (settings->getPropertiesFile().getValue ("renderCacheMaxSizeGb"), "2.5 GB");
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

//==============================================================================
TEST_F (SettingsFile, OnlyTheOlderFileIsCopiedIntoTheNewOneAtOnce)
{
    // The fromOlder key shows that the copy takes in more than the settings asked for below.
    writeProperties (olderSettingsFile(), { { "tooltipDelayMs", "250ms" }, { "userbankFolder", "/banks" }, { "fromOlder", "yes" } });
    const auto olderBytes = describe (olderSettingsFile());

    const auto settings = VendrilSettings::getInstance();

    EXPECT_EQ (settings->getTooltipDelayMsParameter()->getValue()->getAsInt(), 250);
    EXPECT_EQ (settings->getUserbankFolder(), juce::File ("/banks"));
    // No messages are pumped before this, so the copy has to be on disk when getInstance returns.
    const auto copied = stored();
    EXPECT_EQ (copied["tooltipDelayMs"], "250ms");
    EXPECT_EQ (copied["userbankFolder"], "/banks");
    EXPECT_EQ (copied["fromOlder"], "yes");
    EXPECT_EQ (describe (olderSettingsFile()), olderBytes) << "the older file is left alone";
}

TEST_F (SettingsFile, WithBothFilesTheNewOneWinsAndNothingIsCopied)
{
    // The shared key, 250 against 2500 milliseconds, shows which file was read; the key only the
    // older one has shows whether they were merged.
    writeProperties (olderSettingsFile(), { { "tooltipDelayMs", "250ms" }, { "fromOlder", "yes" } });
    writeProperties (settingsFile(), { { "tooltipDelayMs", "2.5s" } });

    const auto settings = VendrilSettings::getInstance();
    EXPECT_EQ (settings->getTooltipDelayMsParameter()->getValue()->getAsInt(), 2500);

    // Forces a write. Until then the disk holds just what the test put there, and the checks below
    // would prove nothing about the settings.
    settings->setSampleFolder (documents());
    EXPECT_FALSE (stored().containsKey ("fromOlder"));
    EXPECT_EQ (stored()["tooltipDelayMs"], "2.5s");
}

//==============================================================================
TEST_F (SettingsFile, ChooserFoldersStartInTheDocumentsFolderAndAreSavedAtOnce)
{
    const auto settings = VendrilSettings::getInstance();
    EXPECT_EQ (settings->getSampleFolder(), documents());
    EXPECT_EQ (settings->getUserbankFolder(), documents());

    const auto samples = home.getChildFile ("Samples");
    const auto banks = home.getChildFile ("Banks");
    settings->setSampleFolder (samples);
    EXPECT_EQ (stored()["sampleFolder"], samples.getFullPathName()) << "read from disk without pumping";
    settings->setUserbankFolder (banks);
    EXPECT_EQ (stored()["userbankFolder"], banks.getFullPathName());

    EXPECT_EQ (settings->getSampleFolder(), samples);
    EXPECT_EQ (settings->getUserbankFolder(), banks);
}

TEST_F (SettingsFile, TheExportFolderIsMadeInTheDataFolderAndItsKeyIsNeverWritten)
{
    const auto settings = VendrilSettings::getInstance();
    const auto exported = documents().getChildFile ("VendrilPlayer/ExportedLoops");
    // The settings exist by now, so it is the call to getExportFolder, not their construction,
    // that makes the folder.
    ASSERT_FALSE (exported.exists());

    EXPECT_EQ (settings->getExportFolder(), exported);
    EXPECT_TRUE (exported.isDirectory());

    settings->setSampleFolder (documents());
    // stored() is empty for a missing file as well, so the file's presence is checked before the
    // key's absence.
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (stored().containsKey ("exportFolder"));
}

TEST_F (SettingsFile, TheExportFolderKeyIsReadWhenPresent)
{
    const auto chosen = home.getChildFile ("My Exports");
    // toRawUTF8 points into a temporary string, which lives until this whole statement ends and so
    // outlasts the write.
    writeProperties (settingsFile(), { { "exportFolder", chosen.getFullPathName().toRawUTF8() } });

    const auto settings = VendrilSettings::getInstance();
    EXPECT_EQ (settings->getExportFolder(), chosen);
    EXPECT_TRUE (chosen.isDirectory());
    EXPECT_FALSE (documents().getChildFile ("VendrilPlayer/ExportedLoops").exists());
}
} // namespace

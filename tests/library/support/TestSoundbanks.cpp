/*
 * Builds soundbank archives for tests while keeping a record of what went in. Every added file
 * goes both to the archive writer and to a map by path, so a test can compare imported or exported
 * bytes with the originals. Expected samples are listed as well, and the folder and ancestor
 * counts are worked out from their paths alone.
 */
#include "tests/library/support/TestSoundbanks.h"

#include "tools/soundbank/WavFileMaker.h"

#include <set>

namespace vendril::test
{
TestSoundbank::TestSoundbank (const juce::String& title, const juce::String& serial, const juce::String& genre)
{
    writer.addInfoPlist (title, genre, serial, "true");
}

void TestSoundbank::addWav (const juce::String& path)
{
    // Length and pitch both grow with the number of files already held: the first file gets 256
    // and 200.0, the second 272 and 237.0, so equal bytes cannot hide a mix-up of entries.
    const auto frequency = 200.0 + 37.0 * (double) files.size();
    auto bytes = tools::makeToneWavFile (256 + 16 * (int) files.size(), frequency);
    files[path] = bytes;
    writer.addFile (path, std::move (bytes));
}

void TestSoundbank::addOtherFile (const juce::String& path, const juce::String& text)
{
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    files[path] = bytes;
    writer.addFile (path, std::move (bytes));
}

void TestSoundbank::addExpected (const ExpectedSample& sample)
{
    addWav (sample.path);
    expected.push_back (sample);
}

juce::File TestSoundbank::write (const juce::File& folder, const juce::String& fileName) const
{
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    writer.writeTo (file);
    return file;
}

juce::MemoryBlock TestSoundbank::getBytes (const juce::String& path) const
{
    const auto found = files.find (path);
    return found != files.end() ? found->second : juce::MemoryBlock();
}

int TestSoundbank::countFolders() const
{
    // The empty path stands for the top folder, which is therefore counted even when no sample
    // lies directly in it.
    std::set<juce::String> folders { juce::String() };
    for (const auto& sample : expected)
    {
        auto folder = sample.path;
        while (folder.containsChar ('/'))
        {
            // Cuts one level per round: "Nested/Inner/a.wav" adds "Nested/Inner", then "Nested".
            // The set drops repeats but keeps "Drums" and "drums" apart.
            folder = folder.upToLastOccurrenceOf ("/", false, false);
            folders.insert (folder);
        }
    }

    return (int) folders.size();
}

int TestSoundbank::countAncestors() const
{
    // The token of the file name stands in for the top folder: "kick.wav" counts 1,
    // "Nested/Inner/a.wav" counts 3.
    int count = 0;
    for (const auto& sample : expected)
        count += juce::StringArray::fromTokens (sample.path, "/", {}).size(); // its folders and the top folder

    return count;
}

TestSoundbank makeStandardTestBank (const juce::String& title)
{
    TestSoundbank bank (title);
    const juce::String na ("(N/A)");

    bank.addOtherFile ("readme.txt", "not a sample");
    bank.addExpected ({ "kick.wav", "ck.", 0, na, na, 2, 2 });
    bank.addExpected ({ "Kit A/01mix120_a_1.wav", "mix", 120, "a", "120 - 130", 1, 1 });
    bank.addExpected ({ "Kit A/02bse120_a_1.wav", "bse", 120, "a", "120 - 130", 2, 1 });
    // The letter in the name does not settle the key: "_C_" expects none for drm here, but "C" for
    // syn further down.
    bank.addExpected ({ "Kit A/03drm120_C_1.wav", "drm", 120, na, "120 - 130", 2, 1 });
    bank.addExpected ({ "Kit A/04Bas120_Am_1.wav", "Bas", 120, na, "120 - 130", 2, 1 });
    bank.addExpected ({ "Loops/01Gtr095-D#_2.wav", "Gtr", 95, "D#", "090 - 100", 2, 2 });
    // The lower edge of the tempo groups: 29 expects no group, 30 expects "030 - 040".
    bank.addExpected ({ "Loops/02bsd029_c_1.wav", "bsd", 29, "c", na, 2, 2 });
    bank.addExpected ({ "Loops/03bsd030_c_1.wav", "bsd", 30, "c", "030 - 040", 2, 2 });
    bank.addExpected ({ "Loops/04bsd125_c_1.wav", "bsd", 125, "c", "120 - 130", 2, 2 });
    bank.addExpected ({ "Loops/05syn100_a_1.wav", "syn", 100, "a", "100 - 110", 2, 2 });
    bank.addExpected ({ "Loops/06mix100_a_1.wav", "mix", 100, "a", "100 - 110", 1, 2 });
    bank.addExpected ({ "Loops/07prc110_G_1.wav", "prc", 110, na, "110 - 120", 2, 2 });
    bank.addExpected ({ "Loops/08syn100_C_1.WAV", "syn", 100, "C", "100 - 110", 2, 2 });
    bank.addOtherFile ("Loops/cover.png", "no image either");
    bank.addExpected ({ "One Shots/01bda000_s_Kick.wav", "bda", 0, na, na, 3, 2 });
    bank.addExpected ({ "One Shots/Deeper/01hht000_s_Hat.wav", "hht", 0, na, na, 3, 2 });
    bank.addExpected ({ "Nested/Inner/01syn100_C_1.wav", "syn", 100, "C", "100 - 110", 2, 2 });
    bank.addExpected ({ "Drums/01drm100_1.wav", "drm", 100, na, "100 - 110", 2, 2 });
    bank.addExpected ({ "drums/02drm100_1.wav", "drm", 100, na, "100 - 110", 2, 2 });
    // Goes to the writer only, so neither count includes this folder.
    bank.getWriter().root().addFolder ("Empty Folder");
    return bank;
}
} // namespace vendril::test

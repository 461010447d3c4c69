#pragma once

#include "tools/soundbank/SoundbankArchiveWriter.h"

namespace vendril::test
{
/** What the import should make of one file of a test soundbank. */
struct ExpectedSample
{
    juce::String path;
    juce::String instrumentAbbr;
    int bpm;
    juce::String key;
    juce::String bpmGroup;
    int sampleType;
    int folderType;
};

/** A soundbank archive made by a test: its files, its Info.plist and the expected samples. */
class TestSoundbank
{
public:
    explicit TestSoundbank (const juce::String& title, const juce::String& serial = "9001-TEST",
                            const juce::String& genre = "Techno");

    /** Adds a short WAV file of a tone that differs per file. */
    void addWav (const juce::String& path);
    void addOtherFile (const juce::String& path, const juce::String& text);
    void addExpected (const ExpectedSample& sample);

    /** Writes the archive; the returned file lies in the folder. */
    juce::File write (const juce::File& folder, const juce::String& fileName) const;

    /** The bytes a file was written with. */
    juce::MemoryBlock getBytes (const juce::String& path) const;

    const std::vector<ExpectedSample>& getExpected() const noexcept { return expected; }

    /** Distinct folders that hold expected samples (the top folder included) and the number of
        SampleAncestor rows the samples need. */
    int countFolders() const;
    int countAncestors() const;

    tools::SoundbankArchiveWriter& getWriter() noexcept { return writer; }

private:
    tools::SoundbankArchiveWriter writer;
    std::map<juce::String, juce::MemoryBlock> files;
    std::vector<ExpectedSample> expected;
};

/** The standard test bank: file names for every parsing rule, construction kits, a top-level
    sample, nested folders, folders differing only in case, a capitalised ".WAV" and files that are
    no samples. */
TestSoundbank makeStandardTestBank (const juce::String& title = "Test Bank");
} // namespace vendril::test

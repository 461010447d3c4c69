#pragma once

#include "library/database/VendrilLibraryDatabase.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/library/support/TestSoundbanks.h"

#include <gtest/gtest.h>

namespace vendril::test
{
/** A library database in a temporary data folder, with a folder for archives beside it. */
class LibraryFixture : public ::testing::Test
{
protected:
    LibraryFixture();
    ~LibraryFixture() override;

    /** Writes the bank into the archives folder (or a folder below it) and adds it. */
    juce::String add (const TestSoundbank& bank, const juce::String& fileName = "bank.vendril",
                      const juce::String& subfolder = {});
    juce::String add (const juce::File& archive);

    juce::File getArchiveFolder() const { return folder.getChildFile ("archives"); }

    /** The whole content of a stream, or an empty block for none. */
    static juce::MemoryBlock readAll (std::unique_ptr<juce::InputStream> stream);

    TemporaryFolder folder;
    std::unique_ptr<VendrilLibraryDatabase> library;
    std::unique_ptr<DatabaseProbe> db;
    std::atomic<double> progress { 0.0 };
};
} // namespace vendril::test

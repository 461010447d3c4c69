/*
 * Opens a library in a temporary folder with a probe on the same database, and adds test banks
 * through the library's own import.
 */
#include "tests/library/support/LibraryFixture.h"

namespace vendril::test
{
LibraryFixture::LibraryFixture()
    : library (std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data"))),
      db (std::make_unique<DatabaseProbe> (library->getDatabase()))
{
    EXPECT_EQ (library->getSchemaUpdateError(), "");
}

LibraryFixture::~LibraryFixture()
{
    // The library goes before the shared default path is cleared, and the temporary folder is
    // destroyed after both. Clearing the path keeps it from reaching the next test.
    library.reset();
    SQLiteDatabase::setDefaultPath ({});
}

juce::String LibraryFixture::add (const TestSoundbank& bank, const juce::String& fileName, const juce::String& subfolder)
{
    const auto target = subfolder.isEmpty() ? getArchiveFolder() : getArchiveFolder().getChildFile (subfolder);
    return add (bank.write (target, fileName));
}

juce::String LibraryFixture::add (const juce::File& archive)
{
    return library->addSoundbank (archive, progress);
}

juce::MemoryBlock LibraryFixture::readAll (std::unique_ptr<juce::InputStream> stream)
{
    juce::MemoryBlock bytes;
    if (stream != nullptr)
        stream->readIntoMemoryBlock (bytes);

    return bytes;
}
} // namespace vendril::test

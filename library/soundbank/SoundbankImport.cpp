#include "library/soundbank/SoundbankImport.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "library/LibraryLimits.h"
#include "library/schema/tables/DbTableInstrument.h"
#include "library/schema/tables/DbTableSampleDrawIndex.h"
#include "library/schema/tables/DbTableSampleNameIndex.h"
#include "library/schema/tables/SoundbankCatalogue.h"
#include "library/soundbank/MetadataXml.h"
#include "library/soundbank/SoundbankMetadata.h"
#include "library/soundbank/SoundbankRowWriter.h"
#include "library/sqlite/SQLiteTransaction.h"

#include <cstring>
#include <unordered_set>

namespace
{
const CategoryLogger& importLogger()
{
    static const CategoryLogger logger ("SoundbankImport");
    return logger;
}

bool titleIsInstalled (SQLiteTransaction& transaction, const juce::String& title)
{
    // The title column ignores case, as sample URLs do in the database.
    SQLiteStatement query (transaction, "SELECT 1 FROM Soundbank WHERE title=?;");
    query.bindString (1, title);
    return query.executeQuery().next();
}

/** What is plainly wrong with a sample entry, empty when nothing is: the entry is empty, or its
    first twelve bytes are no RIFF WAVE header, or that header claims more bytes than the entry has.
    Such an entry is imported all the same; decoding reports it when the sample is used. The
    header is read through one stream over the whole archive, kept open for the import, instead of
    opening the file once per sample. */
juce::String findEntryFault (SoundbankArchive& archive, int index, juce::InputStream* archiveStream)
{
    const auto& info = archive.getFileInfo (index);
    if (info.size == 0)
        return "is empty";

    char header[12] = {};
    const auto offset = archive.getEntries()[(size_t) info.entryIndex].dataOffset;
    if (archiveStream == nullptr || info.size < (std::int64_t) sizeof (header) || ! archiveStream->setPosition (offset)
        || archiveStream->read (header, sizeof (header)) != (int) sizeof (header))
        return "is too short for a WAV header";

    if (std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return "has no WAV header";

    const auto claimed = (std::int64_t) juce::ByteOrder::littleEndianInt (header + 4) + 8;
    if (claimed > info.size)
        return "claims " + juce::String (claimed) + " bytes but holds " + juce::String (info.size);

    return {};
}

juce::String failed (SQLiteTransaction& transaction, const juce::String& error)
{
    transaction.setFailed();
    return error;
}

juce::String importSamples (SoundbankArchive& archive, VendrilSoundbank& soundbank, SoundbankRowWriter& writer,
                            std::atomic<double>& progress)
{
    const auto numFiles = archive.getNumFiles();
    const auto archiveStream = archive.getFile().createInputStream();
    // Hashed: archive paths may be 4 KB long and share long prefixes, which makes ordered
    // comparisons walk most of both texts several times per sample.
    std::unordered_set<juce::String> imported;
    juce::String previousFolderPath;
    bool haveFolder = false;
    bool kitFlag = false;

    for (int i = 0; i < numFiles; ++i)
    {
        progress = 0.2 + 0.7 * i / numFiles;

        const auto& path = archive.getFileInfo (i).path;
        if (! path.endsWithIgnoreCase (".wav") || ! imported.insert (path).second)
            continue;

        // A file at the top level belongs to the top folder, so that its URL is its archive path.
        const auto inFolder = path.containsChar ('/');
        const auto folderPath = inFolder ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
        const auto name = path.fromLastOccurrenceOf ("/", false, false);

        auto* folder = inFolder ? soundbank.getOrCreateFolder (folderPath, writer) : soundbank.getRootFolder().get();
        if (writer.hasErrors())
            return writer.getErrorText();

        const auto fault = findEntryFault (archive, i, archiveStream.get());
        if (fault.isNotEmpty())
            importLogger().log (CategoryLogger::warn, "Soundbank '" + soundbank.getTitle() + "': the sample " + path + " "
                                                          + fault + "; imported all the same.");

        SoundbankSample::Ptr sample = new SoundbankSample (name, &soundbank, *folder, soundbank.getId(), writer);

        if (! haveFolder || folderPath != previousFolderPath)
        {
            kitFlag = sample->getInstrumentAbbr() == "mix";
            previousFolderPath = folderPath;
            haveFolder = true;
        }
        sample->setConstructionKit (kitFlag);

        const auto error = sample->insertRow (writer);
        if (error.isNotEmpty())
            return error;
    }

    return {};
}
} // namespace

juce::String getLibraryBusyMessage()
{
    return "The library is busy: another program has been writing to it for more than "
           + juce::String (LibraryLimits::importLockWaitMilliseconds / 60000) + " minutes. Please try again later.";
}

juce::String getArchiveStatusMessage (int status)
{
    switch (status)
    {
        case ArchiveFormat::empty: return "The specified soundbank is empty.";
        case ArchiveFormat::invalid: return "The specified file is not a valid Vendril soundbank.";
        case ArchiveFormat::notAccessible: return "The specified file is not accessible.";
        case ArchiveFormat::notFound: return "The specified file does not exist.";
        default: return "The soundbank you specified could not be opened.";
    }
}

juce::String checkSoundbankFile (SoundbankArchive& archive, std::atomic<double>& progress,
                                 std::unique_ptr<juce::XmlElement>& plist)
{
    if (archive.getStatus() != ArchiveFormat::usable)
        return getArchiveStatusMessage (archive.getStatus());

    progress = 0.15;
    const auto index = archive.indexOf ("Info.plist");
    if (index < 0)
        return "The soundbank you specified doesn't contain required metadata information";

    progress = 0.2;
    if (archive.getFileInfo (index).size > LibraryLimits::maxMetadataBytes)
        return "The soundbank's metadata is too large (more than " + juce::String (LibraryLimits::maxMetadataBytes / 1024)
               + " KB).";

    juce::String text;
    if (auto stream = archive.openEntry (index))
        text = stream->readEntireStreamAsString();

    if (text.isEmpty())
        return "Could not read the required metadata from soundbank file";

    auto xml = MetadataXml::parse (text);
    switch (xml.outcome)
    {
        case MetadataXml::Outcome::parsed: plist = std::move (xml.element); return {};
        case MetadataXml::Outcome::malformed: return "Failed to parse metadata xml: " + xml.message;
        case MetadataXml::Outcome::refused: break;
    }
    return "The soundbank's metadata uses XML features that are not allowed (" + xml.message + ").";
}

namespace
{
juce::String importRows (const juce::File& file, const SQLiteDatabase& database, VendrilSoundbank::Ptr& soundbank,
                         std::atomic<double>& progress)
{
    progress = 0.05;
    SoundbankArchive archive (file);

    std::unique_ptr<juce::XmlElement> plist;
    const auto checkError = checkSoundbankFile (archive, progress, plist);
    if (checkError.isNotEmpty())
        return checkError;

    const auto metadata = SoundbankMetadata::fromDictionary (readPlistDictionary (plist.get()));
    plist.reset();

    if (metadata.title.isEmpty())
        return "The soundbank's metadata doesn't contain a title";

    if (metadata.title.length() > LibraryLimits::maxTitleLength)
        return "The soundbank's title is longer than " + juce::String (LibraryLimits::maxTitleLength) + " characters.";

    // The write lock is taken at BEGIN; an import elsewhere holds it for its whole length.
    progress = importWaitingProgress;
    SQLiteTransaction transaction (SQLiteDatabase (database.getPath(), LibraryLimits::importLockWaitMilliseconds),
                                   SQLiteTransaction::Lock::immediate);
    progress = 0.2;

    if (! transaction.hasBegun())
        return transaction.wasBusy() ? getLibraryBusyMessage() : transaction.getErrorText();

    // A large import outgrows SQLite's default page cache of 2 MB; every page it then spills goes
    // to the write-ahead log again each time it changes, so that the log grows with the square of
    // the import. A cache that holds the whole import's pages writes each of them once.
    SQLiteStatement (transaction, "PRAGMA cache_size=-" + juce::String (LibraryLimits::importCacheKibibytes) + ";").executeQuery();

    if (titleIsInstalled (transaction, metadata.title))
        return failed (transaction, "A soundbank titled '" + metadata.title + "' is already installed.");

    const auto nameIndexSuspended = DbTableSampleNameIndex::suspendInsertTrigger (transaction);
    const auto drawIndexSuspended = DbTableSampleDrawIndex::suspendInsertTrigger (transaction);

    soundbank = new VendrilSoundbank (database, 0, file.getFullPathName(), metadata.serialPrefix, metadata.title,
                                      metadata.genre, metadata.randomEnabled);
    setSoundbankGenres (transaction, metadata.serialPrefix, metadata.genre);

    {
        // The writer's statements go before the transaction ends.
        SoundbankRowWriter writer (transaction);

        const auto rowError = soundbank->insertWithRootFolder (writer);
        if (rowError.isNotEmpty())
            return failed (transaction, rowError);

        progress = 0.2;
        const auto sampleError = importSamples (archive, *soundbank, writer, progress);
        if (sampleError.isNotEmpty())
            return failed (transaction, sampleError);
    }

    if (nameIndexSuspended)
        DbTableSampleNameIndex::resumeInsertTrigger (transaction, soundbank->getId());
    if (drawIndexSuspended)
        DbTableSampleDrawIndex::resumeInsertTrigger (transaction, soundbank->getId());

    addMissingInstruments (transaction, soundbank->getId());

    if (transaction.hasErrors())
        return failed (transaction, transaction.getErrorText());

    if (! transaction.end())
        return transaction.getErrorText();

    return {};
}

} // namespace

juce::String importSoundbankFile (const juce::File& file, const SQLiteDatabase& database,
                                  VendrilSoundbank::Ptr& soundbank, std::atomic<double>& progress)
{
    const auto error = importRows (file, database, soundbank, progress);

    // The folders that the import made hold the soundbank, and it them.
    if (soundbank != nullptr)
        soundbank->releaseRootFolder();

    if (error.isNotEmpty())
        soundbank = nullptr;

    return error;
}

juce::String readSoundbankTitle (const juce::File& file)
{
    SoundbankArchive archive (file);
    std::atomic<double> progress { 0.0 };
    std::unique_ptr<juce::XmlElement> plist;

    if (checkSoundbankFile (archive, progress, plist).isNotEmpty())
        return {};

    return SoundbankMetadata::fromDictionary (readPlistDictionary (plist.get())).title;
}

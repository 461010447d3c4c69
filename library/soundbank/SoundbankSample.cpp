/*
 * Builds sample items from query rows, listing entries or file names, and writes imported ones to
 * the database. A sample made from a query row or a file name has its row filled in the
 * constructor; one made from a listing's id fills it on the first getRow() call, which the getters
 * and setters go through. In an import the file name is parsed first, and insertRow() later stores
 * the result and then links the new id to the folders above it.
 */
#include "library/soundbank/SoundbankSample.h"

#include "library/soundbank/SampleFileName.h"
#include "library/soundbank/SoundbankFolder.h"
#include "library/soundbank/SoundbankRowWriter.h"
#include "library/sqlite/SQLiteResult.h"

// Columns are fetched by position, so the indexes must follow getColumnList(). Index 1, the
// sample's id, is skipped because the item keeps it outside the row.
SoundbankSampleRow SoundbankSampleRow::read (const SQLiteResult& result)
{
    SoundbankSampleRow row;
    row.name = result.getString (0);
    row.url = result.getString (2);
    row.instrumentAbbr = result.getString (3);
    row.instrumentFamily = result.getString (4);
    row.instrumentName = result.getString (5);
    row.key = result.getString (6);
    row.bpm = result.getInt (7);
    row.constructionKit = result.getInt (8) == SoundbankSample::constructionKitFolder;
    row.singleShot = result.getInt (9) == SoundbankSample::singleShotSample;
    row.soundbankId = result.getInt64 (10);
    return row;
}

SoundbankSample::SoundbankSample (const juce::String& sampleName, VendrilSoundbank* owningSoundbank,
                                  VendrilLibraryItem* parentItem, const SQLiteResult& result)
    : SoundbankItem (sampleName, owningSoundbank, parentItem), id (result.getInt64 (1)), row (SoundbankSampleRow::read (result))
{
    row.name = sampleName;
    url = row.url;
}

SoundbankSample::SoundbankSample (juce::int64 sampleId, SoundbankSampleRows::Ptr rows, int index, VendrilLibraryItem* parentItem)
    : SoundbankItem ({}, nullptr, parentItem), id (sampleId), unreadRows (std::move (rows)), rowIndex (index)
{
}

SoundbankSample::SoundbankSample (const juce::String& fileName, VendrilSoundbank* owningSoundbank,
                                  SoundbankFolder& folder, juce::int64 owningSoundbankId, SoundbankRowWriter& writer)
    : SoundbankItem (fileName, owningSoundbank, &folder)
{
    // The writer's instrument table decides which abbreviations count as instruments, so parsing
    // runs a query on the import's transaction.
    const auto parsed = parseSampleFileName (fileName, [&writer] (const juce::String& abbreviation) { return writer.lookupInstrument (abbreviation); });
    row.name = fileName;
    row.soundbankId = owningSoundbankId;
    row.instrumentAbbr = parsed.instrumentAbbr;
    row.instrumentFamily = parsed.instrumentFamily;
    row.instrumentName = parsed.instrumentName;
    row.bpm = parsed.bpm;
    row.key = parsed.key;
    row.singleShot = parsed.singleShot;
    getUrl();
}

const SoundbankSampleRow& SoundbankSample::getRow() const
{
    if (unreadRows != nullptr)
    {
        // The listing owns the row it returns, so the row is copied before this item's reference,
        // possibly the last one, is dropped. The null pointer then marks the row as read.
        row = unreadRows->getRow (rowIndex);
        unreadRows = nullptr;
    }

    return row;
}

void SoundbankSample::setName (const juce::String& newName)
{
    // Reading first matters: a row still unread would later be loaded over the new name.
    getRow();
    row.name = newName;
}

juce::String SoundbankSample::getUrl()
{
    // A sample listed by its id takes the URL of its row, as one made from the row does.
    if (url.isEmpty())
        url = getRow().url;

    return SoundbankItem::getUrl();
}

void SoundbankSample::setConstructionKit (bool isPartOfKit)
{
    getRow();
    row.constructionKit = isPartOfKit;
}

const char* SoundbankSample::getColumnList() noexcept
{
    return "DISTINCT s.name, s.id, s.url, s.instrAbbr, i.family, i.name, s.key, s.bpm, s.folderType, s.sampleType, s.soundbankId";
}

juce::String SoundbankSample::getBpmGroup() const
{
    const auto bpm = getBpm();
    if (isSingleShot() || bpm < 30)
        return "(N/A)";

    // Integer division drops the last digit: 95 gives 90 and the text "090 - 100", zero-padded so
    // that the bands sort as text.
    const auto low = (bpm / 10) * 10;
    return juce::String::formatted ("%03d - %03d", low, low + 10);
}

int SoundbankSample::getSampleType() const
{
    // Tested before the abbreviation, so a single shot whose instrument is "mix" still counts as a
    // single shot.
    if (isSingleShot())
        return singleShotSample;

    return getInstrumentAbbr() == "mix" ? mixSample : loopSample;
}

juce::String SoundbankSample::insertRow (SoundbankRowWriter& writer)
{
    const auto parentId = parent != nullptr ? parent->getId() : 0;
    id = writer.insertSample (getName(), getUrl(), row.soundbankId, parentId, row.instrumentAbbr, row.bpm, getBpmGroup(),
                              row.key, getSampleType(), getFolderType());

    // The ancestor rows need the new sample id, so they are tried only once the sample row is in.
    if (id < 0 || insertAncestors (writer) < 0)
        return writer.getErrorText();

    return {};
}

int SoundbankSample::insertAncestors (SoundbankRowWriter& writer)
{
    // Stops at the first parent that is not a soundbank folder, or at the end of the chain; a
    // sample without a parent gets no rows and still succeeds.
    for (auto* folder = parent; folder != nullptr && folder->getItemType() == soundbankFolderItem;
         folder = folder->getParentPointer())
        if (! writer.insertAncestor (id, folder->getId()))
            return -1;

    return 0;
}

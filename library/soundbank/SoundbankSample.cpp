#include "library/soundbank/SoundbankSample.h"

#include "library/soundbank/SampleFileName.h"
#include "library/soundbank/SoundbankFolder.h"
#include "library/soundbank/SoundbankRowWriter.h"
#include "library/sqlite/SQLiteResult.h"

SoundbankSample::SoundbankSample (const juce::String& sampleName, VendrilSoundbank* owningSoundbank,
                                  VendrilLibraryItem* parentItem, const SQLiteResult& row)
    : SoundbankItem (sampleName, owningSoundbank, parentItem)
{
    id = row.getInt64 (1);
    url = row.getString (2);
    instrumentAbbr = row.getString (3);
    instrumentFamily = row.getString (4);
    instrumentName = row.getString (5);
    key = row.getString (6);
    bpm = row.getInt (7);
    constructionKit = row.getInt (8) == constructionKitFolder;
    singleShot = row.getInt (9) == singleShotSample;
    soundbankId = row.getInt64 (10);
}

SoundbankSample::SoundbankSample (const juce::String& fileName, VendrilSoundbank* owningSoundbank,
                                  SoundbankFolder& folder, juce::int64 owningSoundbankId, SoundbankRowWriter& writer)
    : SoundbankItem (fileName, owningSoundbank, &folder), soundbankId (owningSoundbankId)
{
    const auto parsed = parseSampleFileName (fileName, [&writer] (const juce::String& abbreviation) { return writer.lookupInstrument (abbreviation); });
    instrumentAbbr = parsed.instrumentAbbr;
    instrumentFamily = parsed.instrumentFamily;
    instrumentName = parsed.instrumentName;
    bpm = parsed.bpm;
    key = parsed.key;
    singleShot = parsed.singleShot;
    getUrl();
}

const char* SoundbankSample::getColumnList() noexcept
{
    return "DISTINCT s.name, s.id, s.url, s.instrAbbr, i.family, i.name, s.key, s.bpm, s.folderType, s.sampleType, s.soundbankId";
}

juce::String SoundbankSample::getBpmGroup() const
{
    if (singleShot || bpm < 30)
        return "(N/A)";

    const auto low = (bpm / 10) * 10;
    return juce::String::formatted ("%03d - %03d", low, low + 10);
}

int SoundbankSample::getSampleType() const noexcept
{
    if (singleShot)
        return singleShotSample;

    return instrumentAbbr == "mix" ? mixSample : loopSample;
}

juce::String SoundbankSample::insertRow (SoundbankRowWriter& writer)
{
    const auto parentId = parent != nullptr ? parent->getId() : 0;
    id = writer.insertSample (getName(), getUrl(), soundbankId, parentId, instrumentAbbr, bpm, getBpmGroup(), key,
                              getSampleType(), getFolderType());

    if (id < 0 || insertAncestors (writer) < 0)
        return writer.getErrorText();

    return {};
}

int SoundbankSample::insertAncestors (SoundbankRowWriter& writer)
{
    for (auto* folder = parent; folder != nullptr && folder->getItemType() == soundbankFolderItem;
         folder = folder->getParentPointer())
        if (! writer.insertAncestor (id, folder->getId()))
            return -1;

    return 0;
}

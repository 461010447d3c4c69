#pragma once

#include "library/soundbank/SoundbankItem.h"

class SQLiteResult;
class SoundbankFolder;
class SoundbankRowWriter;

/** One sample of a soundbank, a leaf of the library tree. */
class SoundbankSample : public SoundbankItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SoundbankSample>;

    enum SampleType
    {
        mixSample = 1,
        loopSample = 2,
        singleShotSample = 3
    };

    enum FolderType
    {
        constructionKitFolder = 1,
        otherFolder = 2
    };

    /** From the current row of a query over getColumnList(); keeps the row's URL. */
    SoundbankSample (const juce::String& name, VendrilSoundbank* soundbank, VendrilLibraryItem* parent,
                     const SQLiteResult& row);

    /** While importing: instrument, tempo, key and single-shot flag come from the file name; the
        URL is computed from the folder tree. */
    SoundbankSample (const juce::String& fileName, VendrilSoundbank* soundbank, SoundbankFolder& folder,
                     juce::int64 soundbankId, SoundbankRowWriter& writer);

    /** The columns of every query that lists samples (Sample as s, Instrument as i). */
    static const char* getColumnList() noexcept;

    int getItemType() const override { return soundbankSampleItem; }
    bool isLeaf() const override { return true; }
    bool containsSamples() const override { return false; }
    Array& getChildren() override { return noChildren(); }
    juce::int64 getId() const override { return id; }
    juce::String getUrlComponent() const override { return getName(); }
    virtual juce::int64 getSoundbankId() const { return soundbankId; }

    const juce::String& getInstrumentAbbr() const noexcept { return instrumentAbbr; }
    const juce::String& getInstrumentFamily() const noexcept { return instrumentFamily; }
    const juce::String& getInstrumentName() const noexcept { return instrumentName; }
    int getBpm() const noexcept { return bpm; }
    const juce::String& getKey() const noexcept { return key; }
    bool isSingleShot() const noexcept { return singleShot; }
    bool isConstructionKit() const noexcept { return constructionKit; }
    void setConstructionKit (bool isPartOfKit) noexcept { constructionKit = isPartOfKit; }

    /** "(N/A)" for single shots and tempos below 30, else the ten-BPM band ("120 - 130"). */
    juce::String getBpmGroup() const;
    int getSampleType() const noexcept;
    int getFolderType() const noexcept { return constructionKit ? constructionKitFolder : otherFolder; }

    /** Inserts the Sample row and its SampleAncestor rows; returns the error text, empty on success. */
    juce::String insertRow (SoundbankRowWriter& writer);

    /** One SampleAncestor row per folder from the parent up to the root; −1 at the first failure. */
    int insertAncestors (SoundbankRowWriter& writer);

private:
    juce::int64 id = 0;
    juce::int64 soundbankId = 0;
    juce::String instrumentAbbr, instrumentFamily, instrumentName;
    int bpm = 0;
    juce::String key;
    bool singleShot = false;
    bool constructionKit = false;
};

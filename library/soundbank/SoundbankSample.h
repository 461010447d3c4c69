#pragma once

#include "library/soundbank/SoundbankItem.h"

class SQLiteResult;
class SoundbankFolder;
class SoundbankRowWriter;

/** What a sample item shows of its row of "Sample" (and of its instrument's row). */
struct SoundbankSampleRow
{
    /** From the current row of a query over SoundbankSample::getColumnList(). */
    static SoundbankSampleRow read (const SQLiteResult& row);

    juce::String name, url, instrumentAbbr, instrumentFamily, instrumentName, key;
    juce::int64 soundbankId = 0;
    int bpm = 0;
    bool singleShot = false;
    bool constructionKit = false;
};

/** The rows of a listing of samples whose items were made from their ids alone: an item reads its
    row here the first time it is asked for anything but its id. */
class SoundbankSampleRows : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SoundbankSampleRows>;

    /** The row of the listing's sample at the index; an empty row when it could not be read. */
    virtual const SoundbankSampleRow& getRow (int index) = 0;
};

/** One sample of a soundbank, a leaf of the library tree. One that a filter lists is made from its
    id alone and reads the rest of its row (name, URL, instrument, ...) when first asked for. */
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

    /** The sample of a listing at the index, by its id: the rest of its row is read from the
        listing's rows when first asked for. */
    SoundbankSample (juce::int64 id, SoundbankSampleRows::Ptr rows, int index, VendrilLibraryItem* parent);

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
    const juce::String& getName() const override { return getRow().name; }
    void setName (const juce::String& newName) override;
    juce::String getUrl() override;
    juce::String getUrlComponent() const override { return getName(); }
    virtual juce::int64 getSoundbankId() const { return getRow().soundbankId; }

    const juce::String& getInstrumentAbbr() const { return getRow().instrumentAbbr; }
    const juce::String& getInstrumentFamily() const { return getRow().instrumentFamily; }
    const juce::String& getInstrumentName() const { return getRow().instrumentName; }
    int getBpm() const { return getRow().bpm; }
    const juce::String& getKey() const { return getRow().key; }
    bool isSingleShot() const { return getRow().singleShot; }
    bool isConstructionKit() const { return getRow().constructionKit; }
    void setConstructionKit (bool isPartOfKit);

    /** "(N/A)" for single shots and tempos below 30, else the ten-BPM band ("120 - 130"). */
    juce::String getBpmGroup() const;
    int getSampleType() const;
    int getFolderType() const { return isConstructionKit() ? constructionKitFolder : otherFolder; }

    /** Inserts the Sample row and its SampleAncestor rows; returns the error text, empty on success. */
    juce::String insertRow (SoundbankRowWriter& writer);

    /** One SampleAncestor row per folder from the parent up to the root; −1 at the first failure. */
    int insertAncestors (SoundbankRowWriter& writer);

private:
    /** The row, read from the listing's rows on first use when the item was made from its id. */
    const SoundbankSampleRow& getRow() const;

    juce::int64 id = 0;
    mutable SoundbankSampleRow row;
    mutable SoundbankSampleRows::Ptr unreadRows;
    int rowIndex = 0;
};

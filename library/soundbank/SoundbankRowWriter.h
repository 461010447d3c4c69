#pragma once

#include "library/sqlite/SQLiteStatement.h"

#include <optional>

class SQLiteTransaction;

/** The statements that an import writes its rows with, each prepared once on the import's
    transaction and run with bound values for every row. */
class SoundbankRowWriter
{
public:
    explicit SoundbankRowWriter (SQLiteTransaction& transaction);

    /** Each insert returns the new row id, or −1 on failure (recorded on the transaction). */
    juce::int64 insertSoundbank (const juce::String& fullPathName, const juce::String& serialPrefix,
                                 const juce::String& title, const juce::String& genre, bool randomEnabled);

    /** A parentId of 0 stores NULL: a soundbank's top folder. */
    juce::int64 insertFolder (const juce::String& name, const juce::String& url, juce::int64 soundbankId,
                              juce::int64 parentId, int hierarchyLevel);

    juce::int64 insertSample (const juce::String& name, const juce::String& url, juce::int64 soundbankId,
                              juce::int64 parentId, const juce::String& instrumentAbbr, int bpm,
                              const juce::String& bpmGroup, const juce::String& key, int sampleType, int folderType);

    bool insertAncestor (juce::int64 sampleId, juce::int64 folderId);

    struct Instrument
    {
        juce::String family, name;
    };

    /** The taxonomy's family and name of an abbreviation (letter case counts). */
    std::optional<Instrument> lookupInstrument (const juce::String& abbreviation);

    bool hasErrors() const;
    juce::String getErrorText() const;
    SQLiteTransaction& getTransaction() noexcept { return transaction; }

private:
    SQLiteTransaction& transaction;
    SQLiteStatement soundbankInsert, folderInsert, sampleInsert, ancestorInsert, instrumentQuery;

    JUCE_DECLARE_NON_COPYABLE (SoundbankRowWriter)
};

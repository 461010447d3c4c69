/*
 * Writes the rows of an import through statements that are prepared once and reused for each row,
 * which spares parsing the SQL per sample. Each call resets its statement, binds the values and
 * executes it; the inserts of soundbanks, folders and samples return the new row's id, which the
 * caller passes on to dependent rows. Errors gather in the transaction, which must outlive the
 * writer.
 */
#include "library/soundbank/SoundbankRowWriter.h"

#include "library/sqlite/SQLiteTransaction.h"

// The inserts name no columns, so the placeholders must match each table's column order and
// number; a change to a table has to be repeated here and in the bind calls. The leading NULL lets
// SQLite assign the id.
SoundbankRowWriter::SoundbankRowWriter (SQLiteTransaction& transactionToWriteIn)
    : transaction (transactionToWriteIn),
      soundbankInsert (transaction, "INSERT INTO Soundbank VALUES (NULL, ?, ?, ?, ?, ?);"),
      folderInsert (transaction, "INSERT INTO SoundbankFolder VALUES (NULL, ?, ?, ?, ?, ?);"),
      sampleInsert (transaction, "INSERT INTO Sample VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0);"),
      ancestorInsert (transaction, "INSERT INTO SampleAncestor VALUES (null, ?, ?)"),
      instrumentQuery (transaction, "SELECT family,name FROM Instrument WHERE abbr=?;")
{
}

juce::int64 SoundbankRowWriter::insertSoundbank (const juce::String& fullPathName, const juce::String& serialPrefix,
                                                 const juce::String& title, const juce::String& genre, bool randomEnabled)
{
    soundbankInsert.reset();
    soundbankInsert.bindString (1, fullPathName);
    soundbankInsert.bindString (2, serialPrefix);
    soundbankInsert.bindString (3, title);
    soundbankInsert.bindString (4, genre);
    soundbankInsert.bindInt (5, randomEnabled ? 1 : 0);
    return soundbankInsert.executeInsert();
}

juce::int64 SoundbankRowWriter::insertFolder (const juce::String& name, const juce::String& url, juce::int64 soundbankId,
                                              juce::int64 parentId, int hierarchyLevel)
{
    folderInsert.reset();
    folderInsert.bindString (1, name);
    folderInsert.bindString (2, url);
    folderInsert.bindInt64 (3, soundbankId);
    // The top folder has no parent, and its 0 is stored as NULL rather than as the id of a folder
    // that does not exist.
    if (parentId != 0)
        folderInsert.bindInt64 (4, parentId);
    else
        folderInsert.bindNull (4);
    folderInsert.bindInt (5, hierarchyLevel);
    return folderInsert.executeInsert();
}

juce::int64 SoundbankRowWriter::insertSample (const juce::String& name, const juce::String& url, juce::int64 soundbankId,
                                              juce::int64 parentId, const juce::String& instrumentAbbr, int bpm,
                                              const juce::String& bpmGroup, const juce::String& key, int sampleType,
                                              int folderType)
{
    sampleInsert.reset();
    sampleInsert.bindString (1, name);
    sampleInsert.bindString (2, url);
    sampleInsert.bindInt64 (3, soundbankId);
    sampleInsert.bindInt64 (4, parentId);
    sampleInsert.bindString (5, instrumentAbbr);
    sampleInsert.bindInt (6, bpm);
    sampleInsert.bindString (7, bpmGroup);
    sampleInsert.bindString (8, key);
    sampleInsert.bindInt (9, sampleType);
    sampleInsert.bindInt (10, folderType);
    return sampleInsert.executeInsert();
}

bool SoundbankRowWriter::insertAncestor (juce::int64 sampleId, juce::int64 folderId)
{
    // A statement that has been run must be reset before SQLite accepts new bindings.
    ancestorInsert.reset();
    ancestorInsert.bindInt64 (1, sampleId);
    ancestorInsert.bindInt64 (2, folderId);
    // A negative result is the sign of failure; here the new row's id is not needed, only whether
    // the insert worked.
    return ancestorInsert.executeInsert() >= 0;
}

// Only the first match is read, and the query sets no order, so an abbreviation listed in two
// families gives either one.
std::optional<SoundbankRowWriter::Instrument> SoundbankRowWriter::lookupInstrument (const juce::String& abbreviation)
{
    // The previous lookup stopped at its first row and left the query open; the reset ends it.
    instrumentQuery.reset();
    instrumentQuery.bindString (1, abbreviation);

    auto& row = instrumentQuery.executeQuery();
    if (! row.next())
        return std::nullopt;

    return Instrument { row.getString (0), row.getString (1) };
}

bool SoundbankRowWriter::hasErrors() const
{
    return transaction.hasErrors();
}

juce::String SoundbankRowWriter::getErrorText() const
{
    return transaction.getErrorText();
}

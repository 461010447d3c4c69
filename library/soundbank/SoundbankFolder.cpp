/*
 * Builds a soundbank's folder tree either from the database or during an import. For reading,
 * loadRootFolder makes the top node and getChildren fills a node on demand; for importing,
 * getOrCreateSubfolder adds nodes and writes their rows. Both ways fill the same children list,
 * and a node needs its id before its children can be read or inserted.
 */
#include "library/soundbank/SoundbankFolder.h"

#include "library/soundbank/SoundbankRowWriter.h"
#include "library/soundbank/VendrilSoundbank.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

#include <set>

SoundbankFolder::SoundbankFolder (const juce::String& folderName, VendrilSoundbank* owningSoundbank,
                                  SoundbankFolder* containingFolder, const SQLiteDatabase& databaseToRead,
                                  juce::int64 owningSoundbankId)
    : SoundbankItem (folderName, owningSoundbank, containingFolder),
      parentFolder (containingFolder),
      database (databaseToRead),
      soundbankId (owningSoundbankId)
{
    getUrl();
}

SoundbankFolder::Ptr SoundbankFolder::loadRootFolder (VendrilSoundbank& soundbank)
{
    SQLiteSelectBuilder builder;
    builder.setColumns ("id,name");
    builder.setFrom ("SoundbankFolder", {});
    builder.setWhere ("soundbankId=? AND hierarchyLevel=0", { soundbank.getId() });

    SQLiteTransaction transaction (soundbank.getDatabase());
    SQLiteStatement query (transaction, builder.toSql());
    builder.bindValues (query);

    auto& row = query.executeQuery();
    if (! row.next())
        return nullptr;

    Ptr folder = new SoundbankFolder (row.getString (1), &soundbank, nullptr, soundbank.getDatabase(), soundbank.getId());
    // The queries for subfolders and samples bind this id, so it must be set before getChildren is
    // called.
    folder->setId (row.getInt64 (0));
    return folder;
}

VendrilLibraryItem::Array& SoundbankFolder::getChildren()
{
    // An empty list means "not read yet": a folder without any rows is queried again on each call,
    // while one that already holds children from an import is not read.
    if (children.isEmpty())
    {
        loadSubfolders();
        loadSamples();
    }

    return children;
}

void SoundbankFolder::loadSubfolders()
{
    SQLiteTransaction transaction (database);
    // The left join keeps folders without samples, with a count of 0, so hasOwnSamples is known
    // before a subfolder's own children are read.
    SQLiteStatement query (transaction, "SELECT f.id, f.name, count(s.id) FROM SoundbankFolder f"
                                        " LEFT JOIN Sample s ON s.parentId = f.id"
                                        " WHERE f.parentId=? GROUP BY f.id ORDER BY f.id");
    query.bindInt64 (1, id);

    auto& rows = query.executeQuery();
    while (rows.next())
    {
        auto* folder = new SoundbankFolder (rows.getString (1), soundbank.get(), this, database, soundbankId);
        folder->setId (rows.getInt64 (0));
        folder->hasOwnSamples = rows.getInt64 (2) > 0;
        children.add (folder);
    }
}

void SoundbankFolder::loadSamples()
{
    SQLiteTransaction transaction (database);
    // The inner join leaves out a sample whose abbreviation has no Instrument row; the import adds
    // the missing instruments before it commits.
    SQLiteStatement query (transaction, juce::String ("SELECT ") + SoundbankSample::getColumnList()
                                            + " FROM Sample s INNER JOIN Instrument i ON s.instrAbbr=i.abbr"
                                              " WHERE s.parentId=? ORDER By s.name;");
    query.bindInt64 (1, id);

    // An abbreviation with rows in two families would list its samples twice.
    std::set<juce::int64> listed;

    auto& rows = query.executeQuery();
    while (rows.next())
    {
        if (! listed.insert (rows.getInt64 (1)).second)
            continue;

        children.add (new SoundbankSample (rows.getString (0), soundbank.get(), this, rows));
        // The top folder gets no count from loadSubfolders, so its flag is first set here.
        hasOwnSamples = true;
    }
}

SoundbankFolder* SoundbankFolder::getOrCreateSubfolder (const juce::String& folderName, SoundbankRowWriter& writer)
{
    for (auto* child : children)
        if (! child->isLeaf() && child->getName() == folderName)
            return static_cast<SoundbankFolder*> (child);

    auto* folder = new SoundbankFolder (folderName, soundbank.get(), this, database, soundbankId);
    // The error text is not passed on, and the folder is returned even then; callers ask the
    // writer, as importSamples does after each call.
    folder->insert (writer);
    children.add (folder);
    return folder;
}

juce::String SoundbankFolder::insert (SoundbankRowWriter& writer)
{
    // The level is the number of folders above: 0 for the top folder, which loadRootFolder
    // searches for, and 2 for "B" in "A/B".
    int hierarchyLevel = 0;
    for (auto* folder = parentFolder; folder != nullptr; folder = folder->parentFolder)
        ++hierarchyLevel;

    // The parent must have been inserted already, since its id goes into this row; 0 marks the top
    // folder.
    id = writer.insertFolder (getName(), getUrl(), soundbankId, parentFolder != nullptr ? parentFolder->id : 0,
                              hierarchyLevel);

    return writer.hasErrors() ? writer.getErrorText() : juce::String();
}

// Goes through getChildren, so it reads the whole subtree from the database where needed.
void SoundbankFolder::collectSamples (juce::ReferenceCountedArray<SoundbankSample>& samples)
{
    for (auto* child : getChildren())
    {
        if (child->isLeaf())
            samples.add (static_cast<SoundbankSample*> (child));
        else
            static_cast<SoundbankFolder*> (child)->collectSamples (samples);
    }
}

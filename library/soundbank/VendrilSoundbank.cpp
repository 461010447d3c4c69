/*
 * Keeps one soundbank's metadata in step with its database row and manages its folder tree. An
 * import calls insertWithRootFolder() first, which gives the soundbank its id and top folder, and
 * then getOrCreateFolder() for the paths found in the archive. Later changes to the path or the
 * random flag go through runUpdate(), each in its own transaction. The path and the top folder
 * have separate locks, held just long enough to copy or swap a value, so database work does not
 * run under them.
 */
#include "library/soundbank/VendrilSoundbank.h"

#include "library/schema/tables/SoundbankCatalogue.h"
#include "library/soundbank/SoundbankRowWriter.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

VendrilSoundbank::VendrilSoundbank (const SQLiteDatabase& databaseToUse, juce::int64 rowId, const juce::String& path,
                                    const juce::String& serial, const juce::String& soundbankTitle,
                                    const juce::String& soundbankGenre, bool random)
    : database (databaseToUse),
      id (rowId),
      fullPathName (path),
      serialPrefix (serial),
      title (soundbankTitle),
      genre (soundbankGenre),
      randomEnabled (random)
{
}

juce::String VendrilSoundbank::getFullPathName() const
{
    const juce::ScopedLock hold (pathLock);
    return fullPathName;
}

SoundbankFolder::Ptr VendrilSoundbank::getRootFolder() const
{
    const juce::ScopedLock hold (folderLock);
    return rootFolder;
}

void VendrilSoundbank::loadRootFolder()
{
    // The database is read before the lock is taken, so readers of the old tree are not held up.
    // After the swap this variable holds the old tree, and since it was declared before the lock
    // it is released after unlocking.
    auto folder = SoundbankFolder::loadRootFolder (*this);
    const juce::ScopedLock hold (folderLock);
    std::swap (rootFolder, folder);
}

void VendrilSoundbank::releaseRootFolder()
{
    // These take over the tree inside the lock and are destroyed after it, so tearing down many
    // items neither blocks getRootFolder() nor runs under folderLock.
    SoundbankFolder::Ptr folder;
    std::unordered_map<juce::String, SoundbankFolder::Ptr> folders;
    {
        const juce::ScopedLock hold (folderLock);
        std::swap (rootFolder, folder);
        std::swap (createdFolders, folders);
    }
}

bool VendrilSoundbank::fileExists() const
{
    const auto path = getFullPathName();
    // juce::File expects an absolute path, so an empty or relative one is ruled out first and
    // counts as missing.
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

juce::String VendrilSoundbank::runUpdate (const char* sql, const std::function<void (SQLiteStatement&)>& bind)
{
    // The write lock is requested at the start, so waiting for another writer happens here and not
    // midway through the update.
    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);
    {
        // The inner scope destroys the statement before the transaction commits or rolls back.
        SQLiteStatement update (transaction, sql);
        bind (update);
        update.execute();
    }

    return transaction.commitOrRollBack();
}

juce::String VendrilSoundbank::setFullPathName (const juce::String& newPath)
{
    {
        // The lock covers just the assignment; holding it during the update could make readers of
        // the path wait for another writer. Memory changes first and keeps the new path even when
        // an error text is returned.
        const juce::ScopedLock hold (pathLock);
        fullPathName = newPath;
    }

    return runUpdate ("UPDATE Soundbank SET fullPathName=? WHERE id=?;", [&] (SQLiteStatement& update) {
        update.bindString (1, newPath);
        update.bindInt64 (2, id);
    });
}

juce::String VendrilSoundbank::setRandomEnabled (bool shouldBeEnabled)
{
    randomEnabled = shouldBeEnabled;

    return runUpdate ("UPDATE Soundbank SET rndEnabled=? WHERE id=?;", [&] (SQLiteStatement& update) {
        update.bindInt (1, shouldBeEnabled ? 1 : 0);
        update.bindInt64 (2, id);
    });
}

juce::String VendrilSoundbank::getCatalogueGenre() const
{
    const auto& catalogue = buildSoundbankCatalogue();
    return catalogue.getAllKeys().contains (serialPrefix) ? catalogue[serialPrefix] : juce::String();
}

juce::ReferenceCountedArray<SoundbankSample> VendrilSoundbank::collectSamples()
{
    juce::ReferenceCountedArray<SoundbankSample> samples;
    // The local reference keeps the tree alive while it is walked, even if another thread releases
    // the top folder meanwhile. Without a top folder the list is empty.
    if (auto folder = getRootFolder())
        folder->collectSamples (samples);

    return samples;
}

SoundbankFolder* VendrilSoundbank::getOrCreateFolder (const juce::String& path, SoundbankRowWriter& writer)
{
    if (const auto known = createdFolders.find (path); known != createdFolders.end())
        return known->second.get();

    // Every name between slashes is one folder, empty names included, so that the folders' URLs
    // spell the archive path exactly. Only a path met for the first time gets here: the walk goes
    // up from it to the nearest known folder (usually its parent) and makes the folders below
    // that, so no folder's list of children is ever searched (a top level of many thousands of
    // folders would make that quadratic) and no path is walked from its top again.
    juce::StringArray missing;
    // With "Drums" known, the path "Drums/Kicks/Hard" collects "Drums/Kicks/Hard" and
    // "Drums/Kicks" in missing, and the walk stops with folder at "Drums".
    SoundbankFolder* folder = nullptr;
    for (auto folderPath = path;;)
    {
        missing.add (folderPath);
        if (! folderPath.containsChar ('/'))
        {
            // The temporary reference ends with this statement; the rootFolder member is what
            // keeps the folder alive for the raw pointer.
            folder = getRootFolder().get();
            break;
        }

        folderPath = folderPath.upToLastOccurrenceOf ("/", false, false);
        if (const auto known = createdFolders.find (folderPath); known != createdFolders.end())
        {
            folder = known->second.get();
            break;
        }
    }

    // The deepest path was added first, so going backwards makes each parent before its child:
    // "Kicks", then "Hard". For "a//b" the names are "a", an empty one and "b".
    for (int i = missing.size(); --i >= 0;)
    {
        const auto& folderPath = missing.getReference (i);
        SoundbankFolder::Ptr created = new SoundbankFolder (folderPath.fromLastOccurrenceOf ("/", false, false), this, folder,
                                                            database, id);
        created->insert (writer);
        // The raw pointer is taken before the move; the map then owns the folder, which stays
        // valid as the next one's parent and as the returned value.
        folder = created.get();
        createdFolders.emplace (folderPath, std::move (created));
    }

    return folder;
}

juce::String VendrilSoundbank::insertRow (SoundbankRowWriter& writer)
{
    id = writer.insertSoundbank (getFullPathName(), serialPrefix, title, genre, isRandomEnabled());
    return writer.hasErrors() ? writer.getErrorText() : juce::String();
}

juce::String VendrilSoundbank::insertWithRootFolder (SoundbankRowWriter& writer)
{
    const auto error = insertRow (writer);
    if (error.isNotEmpty())
        return error;

    // Folders receive the soundbank's id when constructed, so the Soundbank row has to be inserted
    // before this.
    SoundbankFolder::Ptr folder = new SoundbankFolder (title, this, nullptr, database, id);
    {
        const juce::ScopedLock hold (folderLock);
        rootFolder = folder;
    }

    return folder->insert (writer);
}

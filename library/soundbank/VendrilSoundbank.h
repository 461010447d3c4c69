#pragma once

#include "library/soundbank/SoundbankFolder.h"

#include <atomic>
#include <unordered_map>

/** One installed soundbank: its archive file, metadata and top folder. Shared between the
    library's soundbank list and whoever reads it (the preparation thread opens samples through
    it), so it is reference-counted and its changeable fields are safe to read from any thread. */
class VendrilSoundbank : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilSoundbank>;

    /** A soundbank with the values of its Soundbank row (id 0 until the row is inserted). */
    VendrilSoundbank (const SQLiteDatabase& database, juce::int64 id, const juce::String& fullPathName,
                      const juce::String& serialPrefix, const juce::String& title, const juce::String& genre,
                      bool randomEnabled);
    ~VendrilSoundbank() override = default;

    juce::String getFullPathName() const;
    const juce::String& getSerialPrefix() const noexcept { return serialPrefix; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getGenre() const noexcept { return genre; }
    bool isRandomEnabled() const noexcept { return randomEnabled.load(); }
    juce::int64 getId() const noexcept { return id; }
    const SQLiteDatabase& getDatabase() const noexcept { return database; }

    /** The top folder, null when it is not loaded or was released. Any thread. */
    SoundbankFolder::Ptr getRootFolder() const;

    /** Reads the top folder from the database again, so that its children load afresh. */
    void loadRootFolder();

    /** Drops the top folder and the folders an import made. Its items hold the soundbank, so a soundbank that leaves the
        library's list, or an import that ends, lets go of its tree: otherwise each would keep the
        other alive. Items that somebody still holds stay usable. */
    void releaseRootFolder();

    /** Whether the archive file exists: present, or missing. */
    bool fileExists() const;

    /** Stores the new path, in memory and in the Soundbank row; returns the error text. */
    juce::String setFullPathName (const juce::String& newPath);

    /** Stores the random-replacement flag, in memory and in the Soundbank row; returns the error text. */
    juce::String setRandomEnabled (bool shouldBeEnabled);

    /** The catalogue's genre text for the serial prefix, empty when the catalogue has none. */
    juce::String getCatalogueGenre() const;

    /** Every sample of the soundbank, depth first. */
    juce::ReferenceCountedArray<SoundbankSample> collectSamples();

    /** The folder for a "/"-separated path below the top folder, creating missing folders and
        their rows. A path without "/" names a folder directly below the top folder. For the
        import: only the folders made by earlier calls are known (held by the soundbank, not
        listed as their parents' children, until releaseRootFolder); each call costs a look-up by
        path, and a new path also the folders it makes. Call it only while the soundbank has a top
        folder made by insertWithRootFolder. */
    SoundbankFolder* getOrCreateFolder (const juce::String& path, SoundbankRowWriter& writer);

    /** Inserts the Soundbank row and takes its id; returns the error text. */
    juce::String insertRow (SoundbankRowWriter& writer);

    /** insertRow, then a new top folder named after the title with its row. */
    juce::String insertWithRootFolder (SoundbankRowWriter& writer);

private:
    juce::String runUpdate (const char* sql, const std::function<void (class SQLiteStatement&)>& bind);

    SQLiteDatabase database;
    juce::int64 id;
    juce::String fullPathName;
    juce::String serialPrefix, title, genre;
    std::atomic<bool> randomEnabled;
    SoundbankFolder::Ptr rootFolder;
    std::unordered_map<juce::String, SoundbankFolder::Ptr> createdFolders; // by path below the top folder; import thread
    mutable juce::CriticalSection pathLock, folderLock; // folderLock: rootFolder, and createdFolders when released

    JUCE_DECLARE_NON_COPYABLE (VendrilSoundbank)
};

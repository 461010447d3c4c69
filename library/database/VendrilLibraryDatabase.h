#pragma once

#include "library/database/SoundbankList.h"
#include "library/database/VendrilSampleLibrary.h"
#include "library/filters/LibraryFilterChain.h"
#include "library/items/VendrilLibraryRootItem.h"
#include "library/schema/LibrarySchema.h"
#include "library/sqlite/SQLiteStatement.h"

/** The sample library backed by the SQLite file "VendrilLibrary.db" in a data folder. Brings the
    schema up to date when constructed, keeps the installed soundbanks in memory and owns the root
    of the library tree.

    The soundbank list is a snapshot that any thread may read. Loading, adding and removing
    soundbanks are serialised by a lock of their own and may run on a worker thread; the tree's
    top level is only touched on the message thread, where a rebuild asked for elsewhere is
    carried out. Every operation opens its own connection, except the look-up of samples by URL,
    which keeps one prepared statement on a connection of its own behind a lock, and the
    browser's listings, which run on the filter chain's connection on the message thread. */
class VendrilLibraryDatabase : public VendrilSampleLibrary
{
public:
    /** Uses "VendrilLibrary.db" in the data folder (made when missing) and installs it as the
        process-wide default database. Tables that are missing or behind are brought up to date
        at once; made on the message thread with a runner whose tasks run in the background, as
        the task "Updating Database" instead: until it is done, calls from other threads that read
        or write the tables wait, the list of soundbanks is loaded when it is done (one asked for
        on the message thread meanwhile comes then), and isUpdatingTables is true. The runner must
        outlive the update. */
    explicit VendrilLibraryDatabase (const juce::File& dataFolder = getDefaultDataFolder(), ProgressTaskRunner* updateRunner = nullptr);
    ~VendrilLibraryDatabase() override;

    /** The user data folder (getUserDataFolder): "VendrilPlayer" in the user's Documents folder,
        created when missing. */
    static juce::File getDefaultDataFolder();

    const SQLiteDatabase& getDatabase() const noexcept { return database; }
    const SQLiteDatabase* getUserbankDatabase() const override { return &database; }

    bool isUpdatingTables() const override { return updatingTables.load(); }
    bool isWriteLockHeld() const override;
    juce::String waitForWriteLock() const override;

    /** The error text of the schema update made at construction (once done), empty when it
        succeeded. Message thread. */
    const juce::String& getSchemaUpdateError() const noexcept { return schemaUpdateError; }

    juce::String loadSoundbanks() override;
    juce::String optimize() override;
    void rebuildTopItems() override;
    VendrilLibraryItem::Ptr getRootItem() override { return rootItem; }
    SoundbankSample::Ptr getSampleByUrl (const juce::String& url) override;
    juce::StringArray getColumnTitles() override;
    VendrilLibraryItem::Ptr findRevealItem (const juce::String& url, juce::int64 sampleId) override;

    /** Rebuilds the tree's top level after the filter options changed. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuildTopItems(); }

    juce::String getTags (juce::int64 sampleId) override;
    juce::String setTags (const juce::Array<juce::int64>& sampleIds, const juce::String& text) override;
    int getRating (juce::int64 sampleId) override;
    juce::String setRating (const juce::Array<juce::int64>& sampleIds, int rating) override;
    juce::StringArray findSimilarSamples (const juce::StringArray& urls, juce::StringArray& families) override;

    UserbankFolder::Ptr getUserbankRoot() override { return userbankRoot; }
    juce::String resolveUserbankUrl (const juce::StringArray& urls, juce::Array<int>& slots) override;

    int getNumSoundbanks() override { return soundbanks.size(); }
    VendrilSoundbank::Ptr getSoundbank (int index) override { return soundbanks.at (index); }
    VendrilSoundbank::Ptr getSoundbankById (juce::int64 id) override { return soundbanks.findById (id); }
    VendrilSoundbank::Ptr getSoundbankByTitle (const juce::String& title) override { return soundbanks.findByTitle (title); }

    juce::String removeSoundbank (const juce::Array<juce::int64>& ids) override;
    juce::String addSoundbank (const juce::File& archive, std::atomic<double>& progress) override;

private:
    void updateTablesInTheBackground (ProgressTaskRunner& runner);

    /** Off the message thread: waits until the tables are up to date. */
    void waitForTables();

    void rebuildTopItemsNow();

    /** Collects the soundbanks whose archive is present; returns the condition on the soundbank
        id column that leaves out the samples of the others, empty when none is missing. */
    SQLiteCondition restrictToPresentSoundbanks (SoundbankList::Banks& present, const char* idColumn = "s.soundbankId");
    juce::String deleteRows (const juce::Array<juce::int64>& ids, bool& committed);

    SQLiteDatabase database;
    LibrarySchema schema;
    juce::String schemaUpdateError;
    std::atomic<bool> updatingTables { false };
    juce::WaitableEvent tablesReady { true };

    SoundbankList soundbanks;
    juce::CriticalSection changeLock;

    juce::CriticalSection sampleByUrlLock;
    std::unique_ptr<SQLiteStatement> sampleByUrlQuery;

    LibraryFilterChain filters;
    VendrilLibraryItem::Array topItems;
    VendrilLibraryItem::Ptr rootItem;
    UserbankFolder::Ptr userbankRoot;
    juce::StringArray columnTitles;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VendrilLibraryDatabase)
    JUCE_DECLARE_NON_COPYABLE (VendrilLibraryDatabase)
};

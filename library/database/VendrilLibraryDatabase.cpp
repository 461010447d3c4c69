#include "library/database/VendrilLibraryDatabase.h"

#include "library/LibraryFolders.h"
#include "library/LibraryLimits.h"
#include "library/schema/DatabaseSchemaUpdate.h"
#include "library/soundbank/SoundbankImport.h"
#include "library/sqlite/SQLitePragma.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
juce::File prepareDataFolder (const juce::File& folder)
{
    folder.createDirectory();
    return folder.getChildFile ("VendrilLibrary.db");
}
} // namespace

VendrilLibraryDatabase::VendrilLibraryDatabase (const juce::File& dataFolder, ProgressTaskRunner* updateRunner)
    : database (prepareDataFolder (dataFolder).getFullPathName()), filters (database)
{
    SQLiteDatabase::setDefaultPath (database.getPath());

    // Several plug-in instances and processes share the file. With write-ahead logging their
    // readers go on while one of them imports (the default journal would lock them out once the
    // import outgrows the cache), and a commit stays atomic when a process dies: the log
    // ("VendrilLibrary.db-wal", with its index "-shm") is replayed or dropped by the next opener.
    // The mode is kept in the file; when another connection blocks the switch, the next start
    // tries again.
    executePragma (database, "journal_mode=WAL");

    rootItem = new VendrilLibraryRootItem (topItems);
    userbankRoot = new UserbankFolder ({}, nullptr, 0, database);

    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (updateRunner != nullptr && updateRunner->runsTasksInTheBackground() && onMessageThread
        && DatabaseSchemaUpdate (schema, database).isNeeded())
    {
        updateTablesInTheBackground (*updateRunner);
        return;
    }

    schemaUpdateError = updateDatabaseSchema (schema, database);
    tablesReady.signal();
}

void VendrilLibraryDatabase::updateTablesInTheBackground (ProgressTaskRunner& runner)
{
    updatingTables = true;

    ProgressTask task;
    task.title = "Updating Database";
    task.message = "Please wait while the library is brought up to date.";
    task.work = [this] (ProgressTaskControl& control) {
        auto error = DatabaseSchemaUpdate (schema, database).run (control.progress);

        // Waiting threads go on, and the list is loaded, even when no message loop is left to run
        // the completion (a host that stops pumping).
        tablesReady.signal();
        loadSoundbanks();
        return error;
    };
    task.onComplete = [this] (const juce::String& error) {
        schemaUpdateError = error;
        updatingTables = false;
    };
    runner.runTask (std::move (task));
}

void VendrilLibraryDatabase::waitForTables()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        tablesReady.wait();
}

VendrilLibraryDatabase::~VendrilLibraryDatabase()
{
    topItems.clear();

    // Soundbanks that somebody still holds go on without their trees.
    const auto banks = soundbanks.get();
    for (const auto& bank : *banks)
        bank->releaseRootFolder();
}

juce::File VendrilLibraryDatabase::getDefaultDataFolder()
{
    return getUserDataFolder();
}

juce::String VendrilLibraryDatabase::loadSoundbanks()
{
    // The update loads the list when it is done.
    if (updatingTables && juce::MessageManager::existsAndIsCurrentThread())
        return {};
    waitForTables();

    const juce::ScopedLock hold (changeLock);
    SoundbankList::Banks banks;

    {
        SQLiteTransaction transaction (database);
        SQLiteStatement query (transaction, "SELECT * from Soundbank ORDER BY title;");

        auto& row = query.executeQuery();
        while (row.next())
            banks.push_back (new VendrilSoundbank (database, row.getInt64 (0), row.getString (1), row.getString (2),
                                                   row.getString (3), row.getString (4), row.getBool (5)));

        // A list cut short would look like uninstalled soundbanks.
        if (transaction.hasErrors())
            return "The list of soundbanks could not be read:\n" + transaction.getErrorText();
    }

    for (auto& bank : banks)
        bank->loadRootFolder();

    soundbanks.set (std::move (banks));
    rebuildTopItems();
    return {};
}

bool VendrilLibraryDatabase::isWriteLockHeld() const
{
    SQLiteTransaction probe (SQLiteDatabase (database.getPath(), 0), SQLiteTransaction::Lock::immediate);
    probe.setFailed();
    return probe.wasBusy();
}

juce::String VendrilLibraryDatabase::waitForWriteLock() const
{
    SQLiteTransaction wait (database, SQLiteTransaction::Lock::immediate);
    wait.setFailed();
    if (wait.hasBegun())
        return {};

    return wait.wasBusy() ? getLibraryBusyMessage() : wait.getErrorText();
}

juce::String VendrilLibraryDatabase::optimize()
{
    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);
    SQLiteStatement (transaction, "analyze;").execute();
    transaction.end();
    return transaction.getErrorText();
}

void VendrilLibraryDatabase::rebuildTopItems()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        rebuildTopItemsNow();
        return;
    }

    juce::MessageManager::callAsync ([self = juce::WeakReference<VendrilLibraryDatabase> (this)] {
        if (auto* library = self.get())
            library->rebuildTopItemsNow();
    });
}

void VendrilLibraryDatabase::rebuildTopItemsNow()
{
    topItems.clear();
    columnTitles.clear();

    SoundbankList::Banks present;
    const auto restriction = restrictToPresentSoundbanks (present);

    const auto names = getFilterOptions().getActiveFilterNames();
    if (! names.isEmpty())
    {
        const auto chain = filters.build (getFilterOptions(), names);
        const auto content = filters.restrictListings (chain, restriction);

        SQLiteSelectBuilder contentQuery;
        contentQuery.setWhere (content.text, content.values);
        chain.first()->getChildItems (topItems, nullptr, contentQuery);
        columnTitles = LibraryFilterChain::getTitles (chain);
    }
    else
    {
        for (const auto& bank : present)
            if (auto folder = bank->getRootFolder())
                topItems.add (folder.get());

        columnTitles.add ("Library Content");
    }

    for (auto* item : topItems)
        item->setParent (rootItem.get());

    sendChangeMessage();
}

SQLiteCondition VendrilLibraryDatabase::restrictToPresentSoundbanks (SoundbankList::Banks& present, const char* idColumn)
{
    const auto banks = soundbanks.get();
    for (const auto& bank : *banks)
        if (bank->fileExists())
            present.push_back (bank);

    if (present.size() == banks->size())
        return {};

    std::vector<SQLiteValue> ids;
    for (const auto& bank : present)
        ids.emplace_back (bank->getId());

    return sqlInList (idColumn, std::move (ids));
}

juce::StringArray VendrilLibraryDatabase::getColumnTitles()
{
    if (rootItem->getChildren().isEmpty())
        return juce::StringArray ("<No results found in library>");

    return columnTitles;
}

VendrilLibraryItem::Ptr VendrilLibraryDatabase::findRevealItem (const juce::String& url, juce::int64 sampleId)
{
    const auto names = getFilterOptions().getActiveFilterNames();
    auto chain = filters.build (getFilterOptions(), names);

    if (names.isEmpty() || chain.numStanding == names.size())
        return findItemInTree (url);

    if (sampleId != 0)
    {
        // The chain restricted to the sample's id lists exactly the column path that leads to it.
        SoundbankList::Banks present;
        const auto content = filters.restrictListings (chain, restrictToPresentSoundbanks (present));

        auto& containsSample = filters.getContainsSample();
        containsSample.setSampleId (sampleId);

        SQLiteSelectBuilder builder;
        builder.setWhere (content.text, content.values);
        builder.addCondition (containsSample.getStandingCondition());

        VendrilLibraryItem::Array path;
        chain.first()->getChildItems (path, nullptr, builder);

        for (auto* item : path)
            item->setParent (rootItem.get());

        VendrilLibraryItem::Ptr deepest = rootItem;
        for (auto* items = &path; ! items->isEmpty() && ! items->getFirst()->isLeaf();)
        {
            deepest = items->getFirst();
            items = &deepest->getChildren();
        }

        return findItemInTree (deepest->getUrl());
    }

    if (auto found = findItemInTree (url); found != rootItem)
        return found;

    VendrilLibraryItem::Ptr taken = rootItem;
    for (auto* items = &topItems;;)
    {
        VendrilLibraryItem::Ptr next;
        for (auto* item : *items)
            if (url.contains (item->getUrlComponent()))
            {
                next = item;
                break;
            }

        if (next == nullptr)
            return taken;

        taken = next;
        items = &next->getChildren();
    }
}

SoundbankSample::Ptr VendrilLibraryDatabase::getSampleByUrl (const juce::String& url)
{
    waitForTables();
    // Looked up for every sample a key or the prelisten area loads, so the statement stays
    // prepared on a connection of its own instead of opening and parsing the file each time.
    const juce::ScopedLock hold (sampleByUrlLock);

    if (sampleByUrlQuery == nullptr || ! sampleByUrlQuery->isPrepared())
    {
        SQLiteSelectBuilder builder;
        builder.setColumns (SoundbankSample::getColumnList());
        builder.setFrom ("Sample", "s");
        builder.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
        builder.setWhere ("s.url=?");
        // The url column ignores case; a row whose URL matches exactly comes first.
        builder.setOrderBy ("s.url=? COLLATE BINARY DESC");
        sampleByUrlQuery = std::make_unique<SQLiteStatement> (database, builder.toSql());
    }

    auto& query = *sampleByUrlQuery;
    query.reset();
    query.bindString (1, url);
    query.bindString (2, url);

    SoundbankSample::Ptr sample;
    auto& row = query.executeQuery();
    if (row.next())
        sample = new SoundbankSample (row.getString (0), nullptr, nullptr, row);

    // A statement left on a row keeps a read lock on the file.
    query.reset();
    return sample;
}

juce::String VendrilLibraryDatabase::getTags (juce::int64 sampleId)
{
    waitForTables();
    SQLiteStatement query (database, "SELECT tag FROM SampleTag WHERE sampleId=?;");
    query.bindInt64 (1, sampleId);

    juce::StringArray tags;
    auto& rows = query.executeQuery();
    while (rows.next())
    {
        const auto tag = rows.getString (0);
        tags.add (tag.containsAnyOf (" ,;") ? tag.quoted() : tag);
    }

    return tags.joinIntoString (", ");
}

juce::String VendrilLibraryDatabase::setTags (const juce::Array<juce::int64>& sampleIds, const juce::String& text)
{
    waitForTables();
    juce::StringArray tokens;
    tokens.addTokens (text, " ,;", "\"'");

    juce::StringArray tags;
    for (const auto& token : tokens)
        tags.add (token.unquoted().trim());

    tags.removeEmptyStrings();
    tags.removeDuplicates (false);

    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);

    {
        SQLiteStatement read (transaction, "SELECT tag FROM SampleTag WHERE sampleId=?;");
        SQLiteStatement remove (transaction, "DELETE FROM SampleTag WHERE sampleId=? AND tag=?;");
        SQLiteStatement insert (transaction, "INSERT INTO SampleTag VALUES (null, ?, ?);");

        const auto run = [] (SQLiteStatement& statement, juce::int64 id, const juce::String& tag) {
            statement.reset();
            statement.bindInt64 (1, id);
            statement.bindString (2, tag);
            statement.execute();
        };

        for (const auto id : sampleIds)
        {
            auto toAdd = tags;
            juce::StringArray toDelete;

            read.reset();
            read.bindInt64 (1, id);
            auto& rows = read.executeQuery();
            while (rows.next())
            {
                const auto tag = rows.getString (0);
                if (toAdd.contains (tag))
                    toAdd.removeString (tag);
                else if (sampleIds.size() == 1)
                    toDelete.add (tag);
            }

            read.reset();

            for (const auto& tag : toDelete)
                run (remove, id, tag);

            for (const auto& tag : toAdd)
                run (insert, id, tag);
        }
    }

    return transaction.commitOrRollBack();
}

int VendrilLibraryDatabase::getRating (juce::int64 sampleId)
{
    waitForTables();
    SQLiteStatement query (database, "SELECT rating FROM Sample WHERE id=?;");
    query.bindInt64 (1, sampleId);

    auto& row = query.executeQuery();
    return row.next() ? row.getInt (0) : 0;
}

juce::String VendrilLibraryDatabase::setRating (const juce::Array<juce::int64>& sampleIds, int rating)
{
    waitForTables();
    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);

    {
        SQLiteStatement update (transaction, "UPDATE Sample SET rating=? WHERE id=?;");
        for (const auto id : sampleIds)
        {
            update.reset();
            update.bindInt (1, rating);
            update.bindInt64 (2, id);
            update.execute();
        }
    }

    return transaction.commitOrRollBack();
}

juce::StringArray VendrilLibraryDatabase::findSimilarSamples (const juce::StringArray& urls, juce::StringArray& families)
{
    waitForTables();
    juce::StringArray similar;
    if (urls.isEmpty())
        return similar;

    SoundbankList::Banks present;
    const auto presentOnly = restrictToPresentSoundbanks (present, "rs.soundbankId");

    // From the given sample to its instrument's name, to every instrument of that name, to their
    // samples of the same type, in that order. The candidates are drawn by id, from an index that
    // holds every column the choice needs; only the chosen one's row is read, for its URL.
    juce::String sql ("SELECT rs.id, ri.family FROM Sample os"
                      " CROSS JOIN Instrument oi ON oi.abbr=os.instrAbbr"
                      " CROSS JOIN Instrument ri ON ri.name=oi.name"
                      " CROSS JOIN Sample rs ON rs.instrAbbr=ri.abbr AND os.sampleType=rs.sampleType"
                      " CROSS JOIN Soundbank sb ON sb.id=rs.soundbankId"
                      " WHERE os.url=? AND rs.id NOT IN (SELECT id FROM Sample WHERE url=?)");
    if (! presentOnly.isEmpty())
        sql << " AND " << presentOnly.text;

    sql << " AND sb.rndEnabled=1 ORDER BY random() LIMIT 1;";

    SQLiteTransaction transaction (database);
    SQLiteStatement draw (transaction, sql);
    SQLiteStatement urlOf (transaction, "SELECT url FROM Sample WHERE id=?;");

    for (const auto& url : urls)
    {
        draw.reset();
        draw.bindString (1, url);
        draw.bindString (2, url);
        draw.bindValues (presentOnly.values, 3);

        juce::String similarUrl, family;
        auto& row = draw.executeQuery();
        if (row.next())
        {
            urlOf.reset();
            urlOf.bindInt64 (1, row.getInt64 (0));
            family = row.getString (1);

            auto& chosen = urlOf.executeQuery();
            if (chosen.next())
                similarUrl = chosen.getString (0);
        }

        similar.add (similarUrl.isNotEmpty() ? similarUrl : url);
        families.add (similarUrl.isNotEmpty() ? family : juce::String());
    }

    draw.reset();
    urlOf.reset();
    return similar;
}

juce::String VendrilLibraryDatabase::resolveUserbankUrl (const juce::StringArray& urls, juce::Array<int>& slots)
{
    waitForTables();
    for (int i = 0; i < urls.size(); ++i)
        slots.insert (0, 0);

    if (urls.isEmpty())
        return {};

    SQLiteTransaction transaction (database);

    juce::int64 userbankId = 0;
    juce::String state;
    {
        SQLiteStatement find (transaction, "SELECT id,stateXml FROM Userbank WHERE url=?;");
        find.bindString (1, urls[0].upToLastOccurrenceOf ("/", false, false).replace ("usersample:", "userbank:"));

        auto& row = find.executeQuery();
        if (! row.next())
            return {};

        userbankId = row.getInt64 (0);
        state = row.getString (1);
    }

    // A tail names a slot only as a whole number from 0 to 71, written as the program writes it.
    std::vector<SQLiteValue> loopIndexes;
    for (const auto& url : urls)
    {
        const auto tail = url.fromLastOccurrenceOf ("/", false, false);
        const auto slot = tail.getIntValue();
        if (juce::String (slot) == tail && juce::isPositiveAndBelow (slot, LibraryLimits::numSlots))
            loopIndexes.emplace_back ((juce::int64) slot);
    }

    SQLiteStatement query (transaction, "SELECT loopIndex FROM UserbankSample WHERE userbankId=? AND "
                                            + sqlInList ("loopIndex", loopIndexes).text + ";");
    query.bindInt64 (1, userbankId);
    query.bindValues (loopIndexes, 2);

    auto& rows = query.executeQuery();
    while (rows.next())
    {
        const auto slot = rows.getInt (0);
        for (int i = 0; i < urls.size(); ++i)
            if (urls[i].endsWith ("/" + juce::String (slot)))
                slots.set (i, slot);
    }

    return state;
}

juce::String VendrilLibraryDatabase::deleteRows (const juce::Array<juce::int64>& ids, bool& committed)
{
    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);

    {
        const char* const deletions[] = {
            "DELETE FROM SampleTag WHERE sampleID IN (SELECT id FROM Sample WHERE soundbankId=?);",
            "DELETE FROM SampleAncestor WHERE sampleID IN (SELECT id FROM Sample WHERE soundbankId=?);",
            "DELETE FROM Sample WHERE soundbankId=?;",
            "DELETE FROM SoundbankFolder WHERE soundbankId=?;",
            "DELETE FROM Soundbank WHERE id=?;",
        };

        std::vector<std::unique_ptr<SQLiteStatement>> statements;
        for (const auto* sql : deletions)
            statements.push_back (std::make_unique<SQLiteStatement> (transaction, sql));

        for (const auto id : ids)
        {
            for (auto& statement : statements)
            {
                statement->reset();
                statement->bindInt64 (1, id);
                statement->execute();
            }
        }
    }

    const auto error = transaction.commitOrRollBack();
    committed = error.isEmpty();
    if (! committed)
        return error;

    // Outside the transaction, on the same connection: shrink the file and refresh the statistics.
    SQLiteStatement (transaction, "analyze;").execute();
    SQLiteStatement (transaction, "vacuum;").execute();
    return transaction.getErrorText();
}

juce::String VendrilLibraryDatabase::removeSoundbank (const juce::Array<juce::int64>& ids)
{
    waitForTables();
    const juce::ScopedLock hold (changeLock);

    // After a rollback the list, its soundbank objects and the tree stay as they are.
    bool committed = false;
    const auto error = deleteRows (ids, committed);
    if (! committed)
        return error;

    const auto loadError = loadSoundbanks();
    return error.isNotEmpty() ? error : loadError;
}

juce::String VendrilLibraryDatabase::addSoundbank (const juce::File& archive, std::atomic<double>& progress)
{
    waitForTables();
    const juce::ScopedLock hold (changeLock);
    progress = 0.0;

    const auto fileName = archive.getFileName();
    const auto installedBanks = soundbanks.get();
    for (const auto& bank : *installedBanks)
    {
        const juce::File installed (bank->getFullPathName());
        if (installed.getFileName() != fileName)
            continue;

        if (installed == archive)
            return {};

        // The same file name in another folder is this soundbank moved only when the archive
        // names the same title; a different archive is imported like any other.
        if (readSoundbankTitle (archive) == bank->getTitle())
        {
            const auto error = bank->setFullPathName (archive.getFullPathName());
            rebuildTopItems();
            return error;
        }
    }

    VendrilSoundbank::Ptr soundbank;
    const auto error = importSoundbankFile (archive, database, soundbank, progress);
    progress = 0.95;

    if (error.isNotEmpty() || soundbank == nullptr)
        return "The soundbank '" + fileName + "' could not be opened.\n " + error;

    // The folders made during the import hold only their subfolders; read them afresh so that
    // they list their samples too.
    soundbank->loadRootFolder();

    auto banks = *soundbanks.get();
    banks.insert (banks.begin() + (std::ptrdiff_t) SoundbankList::findInsertPosition (banks, soundbank->getTitle()),
                  soundbank);
    soundbanks.set (std::move (banks));

    progress = 1.0;
    rebuildTopItems();
    return {};
}

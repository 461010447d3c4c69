#include "library/database/VendrilLibraryDatabase.h"

#include "library/LibraryFolders.h"
#include "library/LibraryLimits.h"
#include "library/schema/DatabaseSchemaUpdate.h"
#include "library/soundbank/SoundbankImport.h"
#include "library/sqlite/SQLitePragma.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

#include <algorithm>
#include <map>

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
    const auto presentOnly = restrictToPresentSoundbanks (present, "sb.id");

    // The candidates of a sample are the samples of every instrument abbreviation with its
    // instrument's name, of its sample type, in the present soundbanks that take part in random
    // replacement, other than the samples with its URL. They are drawn from the draw index: each
    // group of one soundbank, abbreviation and type is counted by its highest rank, the draw picks
    // a position among all groups, and only the chosen sample's row is read. Every step is an
    // index look-up, so the time follows the number of groups, not of samples.
    SQLiteTransaction transaction (database);
    SQLiteStatement original (transaction, "SELECT i.name, s.sampleType FROM Sample s CROSS JOIN Instrument i ON"
                                           " i.abbr=s.instrAbbr WHERE s.url=? LIMIT 1;");
    SQLiteStatement groups (transaction, "SELECT i.abbr, i.family, sb.id, (SELECT d.rank + 1 FROM SampleDrawIndex d WHERE"
                                         " d.instrAbbr=i.abbr AND d.sampleType=? AND d.soundbankId=sb.id ORDER BY d.rank DESC LIMIT 1)"
                                         " FROM Instrument i CROSS JOIN Soundbank sb WHERE i.name=? AND sb.rndEnabled=1"
                                             + (presentOnly.isEmpty() ? juce::String() : " AND " + presentOnly.text)
                                             + " ORDER BY i.abbr, sb.id;");
    SQLiteStatement excluded (transaction, "SELECT d.instrAbbr, d.soundbankId, d.rank FROM Sample s CROSS JOIN"
                                           " SampleDrawIndex d ON d.id=s.id WHERE s.url=? AND d.sampleType=?;");
    SQLiteStatement pick (transaction, "SELECT s.url FROM SampleDrawIndex d CROSS JOIN Sample s ON s.id=d.id"
                                       " WHERE d.instrAbbr=? AND d.sampleType=? AND d.soundbankId=? AND d.rank>=?"
                                       " ORDER BY d.rank LIMIT 1;");

    struct Group
    {
        juce::String abbreviation, family;
        juce::int64 soundbankId, first, count;
    };

    std::map<std::pair<juce::String, juce::int64>, std::vector<Group>> groupsByInstrument;
    juce::Random random;
    for (const auto& url : urls)
    {
        juce::String similarUrl, family;

        original.reset();
        original.bindString (1, url);
        auto& originalRow = original.executeQuery();
        const auto found = originalRow.next();
        const auto instrumentName = found ? originalRow.getString (0) : juce::String();
        const auto sampleType = found ? originalRow.getInt64 (1) : 0;
        original.reset();

        // A keyboard holds many samples of one instrument and type; their groups are read once.
        auto& candidates = groupsByInstrument[{ instrumentName, sampleType }];
        if (found && candidates.empty())
        {
            groups.reset();
            groups.bindInt64 (1, sampleType);
            groups.bindString (2, instrumentName);
            groups.bindValues (presentOnly.values, 3);
            auto& row = groups.executeQuery();
            while (row.next())
                if (const auto count = row.getInt64 (3); count > 0)
                    candidates.push_back ({ row.getString (0), row.getString (1), row.getInt64 (2),
                                            candidates.empty() ? 0 : candidates.back().first + candidates.back().count, count });
            groups.reset();
        }

        const auto total = candidates.empty() ? 0 : candidates.back().first + candidates.back().count;

        // The positions of the samples with the given URL among the candidates, in order: the
        // draw skips them.
        std::vector<juce::int64> skipped;
        if (total > 0)
        {
            excluded.reset();
            excluded.bindString (1, url);
            excluded.bindInt64 (2, sampleType);
            auto& row = excluded.executeQuery();
            while (row.next())
                for (const auto& group : candidates)
                    if (group.abbreviation == row.getString (0) && group.soundbankId == row.getInt64 (1))
                        skipped.push_back (group.first + row.getInt64 (2));
            excluded.reset();
            std::sort (skipped.begin(), skipped.end());
        }

        if (total > (juce::int64) skipped.size())
        {
            auto position = (juce::int64) (random.nextDouble() * (double) (total - (juce::int64) skipped.size()));
            for (const auto skip : skipped)
                if (position >= skip)
                    ++position;

            // The group that holds the position; a rank missing from it (a sample removed on its
            // own) gives the next one.
            for (const auto& group : candidates)
                if (position < group.first + group.count)
                {
                    pick.reset();
                    pick.bindString (1, group.abbreviation);
                    pick.bindInt64 (2, sampleType);
                    pick.bindInt64 (3, group.soundbankId);
                    pick.bindInt64 (4, position - group.first);
                    auto& row = pick.executeQuery();
                    if (row.next() && row.getString (0).compareIgnoreCase (url) != 0)
                    {
                        similarUrl = row.getString (0);
                        family = group.family;
                    }
                    pick.reset();
                    break;
                }
        }

        similar.add (similarUrl.isNotEmpty() ? similarUrl : url);
        families.add (family);
    }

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

/*
 * Maintains the folder tree of userbanks in the database and mirrors it as items loaded on demand.
 * A change checks its name or its preconditions and writes inside one immediate transaction, then
 * refreshes the folder whose children changed: this one for a creation, the parent for a rename or
 * deletion. Since the stored rows carry full URLs, a rename also rewrites the URLs of everything
 * below the folder. Items already handed out are not updated; the next getChildren() builds new
 * ones from the rows.
 */
#include "library/items/UserbankFolder.h"

#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
const juce::String emptyFolderName ("You must enter a name for your new folder");
const juce::String emptyUserbankName ("You must enter a name for your new userbank");
} // namespace

UserbankFolder::UserbankFolder (const juce::String& folderName, UserbankFolder* containingFolder, juce::int64 folderId,
                                const SQLiteDatabase& databaseToUse)
    : VendrilLibraryItem (folderName, containingFolder), id (folderId), parentFolder (containingFolder), database (databaseToUse)
{
    // Computed now: a held item never walks ancestors that may be gone.
    getUrl();
}

juce::String UserbankFolder::cleanName (const juce::String& name)
{
    return name.replaceCharacter ('/', '-').trim();
}

VendrilLibraryItem::Array& UserbankFolder::getChildren()
{
    if (loaded)
        return children;

    SQLiteTransaction transaction (database);

    // The order of the tables puts subfolders before userbanks, and both are read in one
    // transaction so that the two lists belong together.
    for (const auto* table : { "UserbankFolder", "Userbank" })
    {
        SQLiteStatement query (transaction, juce::String ("SELECT id,name FROM ") + table + " WHERE parentId=? ORDER BY name;");
        query.bindInt64 (1, id);

        auto& rows = query.executeQuery();
        while (rows.next())
        {
            if (juce::String (table) == "Userbank")
                children.add (new Userbank (rows.getString (1), *this, rows.getInt64 (0), database));
            else
                children.add (new UserbankFolder (rows.getString (1), this, rows.getInt64 (0), database));
        }
    }

    loaded = true;
    return children;
}

// Releases the references held by this array, which destroys children that nothing else holds. A
// method that runs on a child and refreshes its parent must therefore keep a reference to itself
// first.
void UserbankFolder::refresh()
{
    children.clear();
    loaded = false;
}

// Returns the text to show when a sibling in the same table has the name, otherwise an empty
// string. A rename passes the folder's own id as exceptId, so changing "drums" to "Drums" does not
// clash with itself; a creation passes 0, the root's id, which leaves no sibling out.
juce::String UserbankFolder::findNameClash (SQLiteTransaction& transaction, const char* table, const juce::String& newName,
                                            juce::int64 parentId, juce::int64 exceptId) const
{
    // The name columns ignore case.
    SQLiteStatement query (transaction, juce::String ("SELECT count(*) FROM ") + table + " WHERE parentId=? AND name=? AND id<>?;");
    query.bindInt64 (1, parentId);
    query.bindString (2, newName);
    query.bindInt64 (3, exceptId);

    auto& row = query.executeQuery();
    if (! row.next() || row.getInt64 (0) == 0)
        return {};

    return juce::String (table) == "Userbank" ? "A userbank named '" + newName + "' already exists here."
                                              : "A folder named '" + newName + "' already exists here.";
}

// Shared path for both kinds of children: clean the name, look for a clash, let insertRow write,
// commit, refresh. insertRow receives the cleaned name and must use the given transaction without
// committing it.
juce::String UserbankFolder::createChild (const juce::String& requestedName, const juce::String& emptyNameText, const char* table,
                                          const std::function<void (const juce::String&, SQLiteTransaction&)>& insertRow)
{
    const auto cleaned = cleanName (requestedName);
    if (cleaned.isEmpty())
        return emptyNameText;

    // The write lock is taken before the clash test, so no other connection can add the same name
    // between the test and the insert.
    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);
    if (const auto clash = findNameClash (transaction, table, cleaned, id, 0); clash.isNotEmpty())
        return clash;

    insertRow (cleaned, transaction);

    const auto error = transaction.commitOrRollBack();
    refresh();
    return error;
}

juce::String UserbankFolder::createFolder (const juce::String& requestedName)
{
    return createChild (requestedName, emptyFolderName, "UserbankFolder", [this] (const juce::String& folderName, SQLiteTransaction& transaction) {
        // Made only to work out the URL to store; it never joins the children, and refresh() lets
        // the real item be read with its new id.
        const UserbankFolder::Ptr folder = new UserbankFolder (folderName, this, 0, database);

        SQLiteStatement insert (transaction, "INSERT INTO UserbankFolder VALUES (NULL, ?, ?, ?);");
        insert.bindString (1, folderName);
        insert.bindString (2, folder->getUrl());
        insert.bindInt64 (3, id);
        insert.execute();
    });
}

// Writes the new name and the new URLs in one transaction. This object keeps its old name and
// cached URL; the parent's next getChildren() makes a new item that carries the new ones.
juce::String UserbankFolder::renameFolder (const juce::String& requestedName)
{
    // The parent's refresh may drop the last other reference to this folder.
    const Ptr keepAlive (this);

    const auto cleaned = cleanName (requestedName);
    if (cleaned.isEmpty())
        return emptyFolderName;

    // The root folder is never renamed.
    if (parentFolder == nullptr)
        return "The userbank root cannot be renamed.";

    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);
    if (const auto clash = findNameClash (transaction, "UserbankFolder", cleaned, parentFolder->getId(), id); clash.isNotEmpty())
        return clash;

    // The path of this folder, before and after; every stored URL below it starts with it.
    const auto oldPath = getUrl().fromFirstOccurrenceOf (":", false, false);
    // A temporary folder with the new name under the same parent yields the new path by the same
    // rules as any stored URL.
    const auto newPath = UserbankFolder (cleaned, parentFolder, 0, database).getUrl().fromFirstOccurrenceOf (":", false, false);

    {
        SQLiteStatement rename (transaction, "UPDATE UserbankFolder SET name=? WHERE id=?;");
        rename.bindString (1, cleaned);
        rename.bindInt64 (2, id);
        rename.execute();

        // The folder's own url and those of the folders below it, then those of the userbanks
        // below it (a userbank beside the folder may carry the folder's name).
        const auto rewrite = [&] (const char* sql, const juce::String& scheme) {
            SQLiteStatement statement (transaction, sql);
            statement.bindValues ({ scheme + newPath, scheme + oldPath });
            statement.execute();
        };

        // Replaces just the leading part. Renaming "Drums" to "Beats" turns
        // "userfolder:Drums/Kicks" into "userfolder:Beats/Kicks": the old prefix has 16
        // characters, so the text from the 17th, "/Kicks", is kept. Comparing with the "/"
        // included leaves a sibling such as "Drums2" alone.
        rewrite ("UPDATE UserbankFolder SET url=?1||substr(url,length(?2)+1)"
                 " WHERE url=?2 OR substr(url,1,length(?2)+1)=?2||'/';",
                 "userfolder:");
        rewrite ("UPDATE Userbank SET url=?1||substr(url,length(?2)+1) WHERE substr(url,1,length(?2)+1)=?2||'/';", "userbank:");
    }

    const auto error = transaction.commitOrRollBack();
    parentFolder->refresh();
    return error;
}

juce::String UserbankFolder::deleteFolder()
{
    // The parent's refresh may drop the last other reference to this folder.
    const Ptr keepAlive (this);

    if (parentFolder == nullptr)
        return "The userbank root cannot be deleted.";

    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);

    {
        // Counts both kinds of children in the database rather than in the loaded array, which may
        // be out of date or not loaded. ?1 is used twice but bound once.
        SQLiteStatement count (transaction, "SELECT (SELECT count(*) FROM UserbankFolder WHERE parentId=?1)"
                                            " + (SELECT count(*) FROM Userbank WHERE parentId=?1);");
        count.bindInt64 (1, id);
        auto& row = count.executeQuery();
        if (row.next() && row.getInt64 (0) > 0)
            return "The folder '" + getName() + "' is not empty.";
    }

    {
        SQLiteStatement remove (transaction, "DELETE FROM UserbankFolder WHERE id=?;");
        remove.bindInt64 (1, id);
        remove.execute();
    }

    const auto error = transaction.commitOrRollBack();
    parentFolder->refresh();
    return error;
}

// The state text is taken once and used for both the userbank's row and its slot rows, so the two
// agree.
juce::String UserbankFolder::createUserbank (const juce::String& requestedName, hrbControllableAPI::Controllable& engine)
{
    return createChild (requestedName, emptyUserbankName, "Userbank", [this, &engine] (const juce::String& userbankName, SQLiteTransaction& transaction) {
        const auto state = engineStateXml (engine);
        // Starts with id 0, which is enough to compute its URL; the real id is known only after
        // the insert.
        const Userbank::Ptr userbank = new Userbank (userbankName, *this, 0, database);

        {
            SQLiteStatement insert (transaction, "INSERT INTO Userbank VALUES (NULL,?,?,?,?,?);");
            insert.bindString (1, userbankName);
            insert.bindString (2, userbank->getUrl());
            insert.bindInt64 (3, id);
            insert.bindInt64 (4, juce::Time::currentTimeMillis());
            insert.bindString (5, state);
            // Must come before insertSamples(), which writes this id into the slot rows.
            userbank->setId (insert.executeInsert());
        }

        userbank->insertSamples (state, transaction);
    });
}

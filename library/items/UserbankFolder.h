#pragma once

#include "library/items/Userbank.h"

#include <functional>

/** A folder of the userbank tree; the root folder has id 0 and an empty name. Its children,
    subfolders first and then userbanks, each in name order ignoring case, are read from the
    database on first use. Its URL is "userfolder:" + the folder names from the top down.

    Every change is one transaction that commits all or nothing and returns its error text (empty
    on success), then drops the affected children so that they are read again. Names are trimmed
    and "/", which would split URLs, becomes "-"; an empty name and a name that a sibling of the
    same kind already has (ignoring case, as the url columns compare) are refused with a text and
    nothing is written. Message thread. */
class UserbankFolder : public VendrilLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<UserbankFolder>;

    UserbankFolder (const juce::String& name, UserbankFolder* parentFolder, juce::int64 id, const SQLiteDatabase& database);

    int getItemType() const override { return userbankFolderItem; }
    bool isLeaf() const override { return false; }
    bool containsSamples() const override { return false; }
    Array& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getUrlComponent() const override { return getName(); }
    juce::String getUrlScheme() const override { return "userfolder:"; }

    /** Drops the children, so that the next getChildren() reads them again. */
    void refresh();

    juce::String createFolder (const juce::String& name);

    /** Renames this folder and rewrites the stored URLs of every folder and userbank below it. */
    juce::String renameFolder (const juce::String& newName);

    /** Deletes this folder; one that holds folders or userbanks is refused. */
    juce::String deleteFolder();

    /** Stores the engine's current state as a new userbank in this folder. */
    juce::String createUserbank (const juce::String& name, hrbControllableAPI::Controllable& engine);

    /** A name as it is stored: trimmed, with "/" turned into "-". */
    static juce::String cleanName (const juce::String& name);

private:
    /** Refuses an empty name or one that a sibling in the table has; otherwise inserts the row in
        a transaction of its own and reads the children again. */
    juce::String createChild (const juce::String& requestedName, const juce::String& emptyNameText, const char* table,
                              const std::function<void (const juce::String&, SQLiteTransaction&)>& insertRow);

    juce::String findNameClash (SQLiteTransaction& transaction, const char* table, const juce::String& newName,
                                juce::int64 parentId, juce::int64 exceptId) const;

    Array children;
    bool loaded = false;
    juce::int64 id;
    UserbankFolder* parentFolder;
    SQLiteDatabase database;
};

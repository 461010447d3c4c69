#pragma once

#include "library/items/VendrilLibraryItem.h"
#include "library/sqlite/SQLiteDatabase.h"

namespace hrbControllableAPI
{
class Controllable;
}

class SQLiteTransaction;
class UserbankFolder;

/** The state text of the engine: the XML document of its parameters that take part in the state,
    registered under the prefix "engine", as the plug-in's own state holds them. The sample URL of
    slot i is the value of the parameter "loop" + i + ".fileName". */
juce::String engineStateXml (hrbControllableAPI::Controllable& engine);

/** A saved state of the whole keyboard in a userbank folder. Its children are its occupied key
    slots, read from the database on first use. Its URL ("userbank:" + folder path + name) is
    stored in its row and is the key by which it is loaded. Message thread. */
class Userbank : public VendrilLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Userbank>;

    Userbank (const juce::String& name, UserbankFolder& folder, juce::int64 id, const SQLiteDatabase& database);

    int getItemType() const override { return userbankItem; }
    bool isLeaf() const override { return false; }
    bool containsSamples() const override { return true; }
    Array& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getUrlComponent() const override { return getName(); }
    juce::String getUrlScheme() const override { return "userbank:"; }

    /** Replaces the stored state and slot rows with the engine's current state. All or nothing;
        returns the error text, empty on success. */
    juce::String updateState (hrbControllableAPI::Controllable& engine);

    /** Deletes the slot rows, then the userbank's row. All or nothing; returns the error text. */
    juce::String deleteUserbank();

    /** Writes one slot row per occupied slot of the state text, in the transaction. */
    void insertSamples (const juce::String& state, SQLiteTransaction& transaction);

    void setId (juce::int64 newId) noexcept { id = newId; }

private:
    Array children;
    bool loaded = false;
    juce::int64 id;
    UserbankFolder& folder;
    SQLiteDatabase database;
};

/*
 * Keeps a userbank in two forms: the engine's full state text in its Userbank row, and one
 * UserbankSample row for each occupied slot, derived from that text. updateState() rewrites both
 * in one transaction, so they cannot drift apart, while getChildren() builds the tree items from
 * the slot rows alone. Changes drop the loaded items, which are read again on the next request.
 */
#include "library/items/Userbank.h"

#include "framework/toolbox/state/XmlStateSerializer.h"
#include "library/LibraryLimits.h"
#include "library/items/SlotName.h"
#include "library/items/UserbankFolder.h"
#include "library/items/UserbankSample.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

juce::String engineStateXml (hrbControllableAPI::Controllable& engine)
{
    const juce::ReferenceCountedObjectPtr<hrbControllableToolbox::XmlStateSerializer> serializer (
        new hrbControllableToolbox::XmlStateSerializer());
    // insertSamples() looks for this same prefix when it reads the text back, so the two must
    // change together.
    serializer->addControllable (engine, "engine");
    serializer->writeAll();
    return serializer->getStateText();
}

Userbank::Userbank (const juce::String& userbankName, UserbankFolder& parentFolder, juce::int64 userbankId,
                    const SQLiteDatabase& databaseToUse)
    : VendrilLibraryItem (userbankName, &parentFolder), id (userbankId), folder (parentFolder), database (databaseToUse)
{
    // Computed now: a held item never walks ancestors that may be gone.
    getUrl();
}

VendrilLibraryItem::Array& Userbank::getChildren()
{
    if (loaded)
        return children;

    SQLiteTransaction transaction (database);
    SQLiteStatement query (transaction, "SELECT name,loopIndex,sampleUrl FROM UserbankSample WHERE userbankId=? ORDER BY loopIndex;");
    query.bindInt64 (1, id);

    auto& rows = query.executeQuery();
    while (rows.next())
        children.add (new UserbankSample (rows.getString (0), *this, rows.getInt (1), rows.getString (2)));

    // A flag rather than a test for an empty array, so a userbank with no occupied slots is not
    // queried each time.
    loaded = true;
    return children;
}

// Needs the userbank's id to be set already, since each slot row refers to it, and leaves the
// commit to the caller.
void Userbank::insertSamples (const juce::String& state, SQLiteTransaction& transaction)
{
    SQLiteStatement insert (transaction, "INSERT INTO UserbankSample VALUES (NULL,?,?,?,?);");

    // The text may come from a row or a file of someone else's: read by the safe reader, and a
    // refused one gives no slot rows.
    const auto document = hrbControllableToolbox::XmlStateSerializer::readStateDocument (state);
    if (document.outcome != hrbControllableLib::SafeXml::Outcome::parsed)
    {
        hrbControllableToolbox::XmlStateSerializer::logRefusedDocument ("the state of userbank " + getName(), document);
        return;
    }
    const auto& root = document.element;

    // The slots in the order their fileName parameters appear; a missing one ends the numbering.
    int slot = 0;
    for (auto* controllable : root->getChildIterator())
    {
        if (controllable->getStringAttribute ("prefix") != "engine")
            continue;

        for (auto* parameter : controllable->getChildIterator())
        {
            // Only the name expected next is accepted: after loop0.fileName the search is for
            // loop1.fileName, and parameters in between are skipped. The limit is tested first, so
            // no slot beyond the last is looked for.
            if (slot == LibraryLimits::numSlots || parameter->getStringAttribute ("name") != "loop" + juce::String (slot) + ".fileName")
                continue;

            const auto value = parameter->getStringAttribute ("value");
            if (value.isNotEmpty())
            {
                // Keeps the text after the last "/" and cuts it at the last ".wav" in either case,
                // so "Drums/Kick.WAV" in slot 0 is stored as " C1 - Kick". Padding the slot name
                // to three characters lines up "C1" with "C#1".
                auto fileName = value.fromLastOccurrenceOf ("/", false, false);
                const auto extension = fileName.toLowerCase().lastIndexOf (".wav");
                if (extension >= 0)
                    fileName = fileName.substring (0, extension);

                insert.reset();
                insert.bindString (1, getSlotName (slot).paddedLeft (' ', 3) + " - " + fileName);
                insert.bindInt64 (2, id);
                insert.bindInt (3, slot);
                insert.bindString (4, value);
                insert.executeInsert();
            }

            // Counts empty slots too, so the rows that follow keep their true slot numbers.
            ++slot;
        }
    }
}

juce::String Userbank::updateState (hrbControllableAPI::Controllable& engine)
{
    // The text is made before the transaction begins, which keeps the write lock short.
    const auto state = engineStateXml (engine);

    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);

    {
        SQLiteStatement update (transaction, "UPDATE Userbank SET stateXml=? WHERE id=?;");
        update.bindString (1, state);
        update.bindInt64 (2, id);
        update.execute();

        // The old slot rows go first; otherwise the new ones would be added beside them.
        SQLiteStatement remove (transaction, "DELETE FROM UserbankSample WHERE userbankId=?;");
        remove.bindInt64 (1, id);
        remove.execute();
    }

    insertSamples (state, transaction);

    const auto error = transaction.commitOrRollBack();
    // Dropped even when the commit failed, so the next read shows what the database really holds.
    children.clear();
    loaded = false;
    return error;
}

juce::String Userbank::deleteUserbank()
{
    // The folder's refresh may drop the last other reference to this userbank.
    const Ptr keepAlive (this);

    SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);

    // The slot rows are found by the userbank's id, so they go before the row that owns it, in the
    // same transaction.
    for (const auto* sql : { "DELETE FROM UserbankSample WHERE userbankId=?;", "DELETE FROM Userbank WHERE id=?;" })
    {
        SQLiteStatement remove (transaction, sql);
        remove.bindInt64 (1, id);
        remove.execute();
    }

    const auto error = transaction.commitOrRollBack();
    folder.refresh();
    return error;
}

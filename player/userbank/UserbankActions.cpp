/*
 * Loads the engine's state from a file or a library row, and writes it to a file, as JUCE undoable
 * actions. Both loads take the same path: snapshot the engine for undo, read the document through
 * the bounded reader, restore it through a serializer made for this engine, and report trouble to
 * the warnings object instead of through the return value. Saving uses the same serializer setup
 * in the other direction, so both sides agree on how the engine is registered.
 */
#include "player/userbank/UserbankActions.h"

#include "framework/toolbox/state/XmlStateSerializer.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "player/engine/VendrilEngine.h"

namespace
{
using SerializerPtr = juce::ReferenceCountedObjectPtr<hrbControllableToolbox::XmlStateSerializer>;

SerializerPtr makeEngineSerializer (VendrilEngine& engine)
{
    SerializerPtr serializer (new hrbControllableToolbox::XmlStateSerializer());
    // Saving and loading both register the engine under this name; changing it would leave the
    // userbanks already saved without a match.
    serializer->addControllable (engine.getDispatcher(), "engine");
    return serializer;
}

/** The state document read from outside, or null, with the refusal logged, when the safe reader
    refuses it (no XML, not within its bounds, or a root other than the serializer's "state": the
    serializer itself would apply any element without complaint). */
std::unique_ptr<juce::XmlElement> acceptedStateDocument (const juce::String& what, hrbControllableLib::SafeXml document)
{
    if (document.outcome != hrbControllableLib::SafeXml::Outcome::parsed)
    {
        hrbControllableToolbox::XmlStateSerializer::logRefusedDocument (what, document);
        return nullptr;
    }

    return std::move (document.element);
}

const char* const failedLoadTitle = "Failed to load Userbank";
const char* const failedLoadText = "There was an error trying to load the userbank.";
} // namespace

UserbankLoadActionBase::UserbankLoadActionBase (VendrilEngine& engineToLoad, UserbankWarnings& warningsToUse)
    : engine (engineToLoad), warnings (warningsToUse)
{
}

void UserbankLoadActionBase::rememberState()
{
    previousState = captureStateAsXml (engine.getDispatcher());
}

bool UserbankLoadActionBase::undo()
{
    // previousState starts as an "empty" element, so the dereference holds even before a perform;
    // a status of 0 counts as restored.
    return restoreStateFromXml (engine.getDispatcher(), *previousState) == 0;
}

LoadUserbankAction::LoadUserbankAction (VendrilEngine& engineToLoad, const juce::File& userbankFile, UserbankWarnings& warningsToUse)
    : UserbankLoadActionBase (engineToLoad, warningsToUse), file (userbankFile)
{
}

bool LoadUserbankAction::perform()
{
    // The snapshot has to come before the restore, or undo would bring back the loaded state.
    rememberState();

    const auto state = acceptedStateDocument ("the userbank file " + file.getFullPathName(),
                                              hrbControllableToolbox::XmlStateSerializer::readStateFile (file));

    if (state == nullptr || makeEngineSerializer (engine)->restoreFromXml (*state) != 0)
        warnings.showWarning ("Failed to restore state", "The file was not in the expected format");

    // JUCE's UndoManager keeps an action only when perform returns true; false after a partial
    // restore would leave nothing to undo.
    return true;
}

LoadUserbankDbAction::LoadUserbankDbAction (VendrilEngine& engineToLoad, const SQLiteDatabase& library,
                                            const juce::String& userbankUrl, UserbankWarnings& warningsToUse)
    : UserbankLoadActionBase (engineToLoad, warningsToUse), database (library), url (userbankUrl)
{
}

bool LoadUserbankDbAction::perform()
{
    rememberState();

    juce::String stateText;
    bool found = false;
    {
        // The scope destroys the query and then the transaction before the engine is restored; the
        // text outlives them in stateText.
        SQLiteTransaction transaction (database);
        SQLiteStatement query (transaction, "SELECT stateXml FROM Userbank WHERE url=?;");
        // The URL is bound rather than joined into the SQL, so quotes in it stay data. Parameters
        // count from 1, the columns read below from 0.
        query.bindString (1, url);
        auto& rows = query.executeQuery();
        found = rows.next();
        if (found)
            stateText = rows.getString (0);
    }

    if (! found)
        return true;

    // A text that is not a state document is not restored from: nothing changes, not even
    // "adjusting".
    const auto state = acceptedStateDocument ("the userbank " + url, hrbControllableToolbox::XmlStateSerializer::readStateDocument (stateText));
    if (state == nullptr)
    {
        warnings.showWarning (failedLoadTitle, failedLoadText);
        return true;
    }

    if (makeEngineSerializer (engine)->restoreFromXml (*state) != 0)
        warnings.showWarning (failedLoadTitle, failedLoadText);

    // Also reached after a nonzero restore status, since part of the values may have been applied
    // by then.
    for (auto* loop : engine.getLoops())
        loop->getControllable()->getParameter ("adjusting")->getValue()->setFromBool (true);

    return true;
}

SaveUserbankAction::SaveUserbankAction (VendrilEngine& engineToSave, const juce::File& userbankFile)
    : engine (engineToSave), file (userbankFile)
{
}

bool SaveUserbankAction::perform()
{
    bool written = false;
    {
        const auto serializer = makeEngineSerializer (engine);
        serializer->writeAll();

        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        written = serializer->createXml()->writeTo (file, format);
    }

    engine.getSampleManager().saveAllToCache();
    return written;
}

#pragma once

#include "player/userbank/UserbankWarnings.h"

#include <juce_data_structures/juce_data_structures.h>

class SQLiteDatabase;
class VendrilEngine;

/** Undo for the loading actions: the engine's saved parameters as they were before the last
    perform, restored by undo. Message thread. */
class UserbankLoadActionBase : public juce::UndoableAction
{
public:
    bool undo() override;

protected:
    UserbankLoadActionBase (VendrilEngine& engine, UserbankWarnings& warnings);

    /** Keeps the engine's current saved parameters for undo. */
    void rememberState();

    VendrilEngine& engine;
    UserbankWarnings& warnings;

private:
    std::unique_ptr<juce::XmlElement> previousState = std::make_unique<juce::XmlElement> ("empty");
};

/** Restores the engine from a userbank file: the state document with the engine registered under
    "engine". A file that is missing, not a regular file, or that the safe reader refuses (not
    XML, not within the state's bounds, without the root "state") changes nothing, is logged and
    gets the warning "Failed to restore state"; stored values that the serializer refuses keep
    their parameters as they were. The action stays undoable either way. perform always returns
    true. */
class LoadUserbankAction final : public UserbankLoadActionBase
{
public:
    LoadUserbankAction (VendrilEngine& engine, const juce::File& file, UserbankWarnings& warnings = UserbankWarnings::alertBoxes());

    bool perform() override;

private:
    const juce::File file;
};

/** Restores the engine from the "stateXml" of the library row of a userbank URL, then raises
    every loop's "adjusting" so that each loop prepares its sample again. A URL without a row
    changes nothing and shows nothing; a text that the safe reader refuses (not XML, not within the
    state's bounds, without the root "state") changes nothing, is logged and gets the warning
    "Failed to load Userbank". perform always returns true. */
class LoadUserbankDbAction final : public UserbankLoadActionBase
{
public:
    /** database is the player's library; it must outlive the action. */
    LoadUserbankDbAction (VendrilEngine& engine, const SQLiteDatabase& database, const juce::String& userbankUrl,
                          UserbankWarnings& warnings = UserbankWarnings::alertBoxes());

    bool perform() override;

private:
    const SQLiteDatabase& database;
    const juce::String url;
};

/** Writes the engine's state document to a userbank file (UTF-8, no document type, lines wrapped
    at 60) through a temporary file that then replaces the target, so a failed write leaves an
    existing file whole. Either way it queues the saving of every prepared sample into the render
    cache. perform returns whether the file was written; undo is not possible. */
class SaveUserbankAction final : public juce::UndoableAction
{
public:
    SaveUserbankAction (VendrilEngine& engine, const juce::File& file);

    bool perform() override;
    bool undo() override { return false; }

private:
    VendrilEngine& engine;
    const juce::File file;
};

#pragma once

#include <juce_core/juce_core.h>

class SQLiteTransaction;

/** The built-in catalogue from a soundbank's serial prefix to its genre text, in catalogue order.
    Built once. */
const juce::StringPairArray& buildSoundbankCatalogue();

/** For each serial prefix, in order: deletes its SoundbankGenre rows and inserts one row per
    genre of its text (genres joined by "-"). */
void fillSoundbankGenres (SQLiteTransaction& transaction, const juce::StringPairArray& pairs);

/** fillSoundbankGenres with one prefix. */
void setSoundbankGenres (SQLiteTransaction& transaction, const juce::String& serialPrefix, const juce::String& genreText);

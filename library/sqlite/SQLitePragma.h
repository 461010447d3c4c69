#pragma once

#include "library/sqlite/SQLiteDatabase.h"

/** Runs "PRAGMA " + setting on a connection of its own and returns that connection's error text.
    The connection closes when the call returns, so a per-connection setting does not last. */
juce::String executePragma (const SQLiteDatabase& database, const juce::String& setting);

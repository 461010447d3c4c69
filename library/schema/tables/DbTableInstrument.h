#pragma once

#include "library/schema/versioning/SQLiteTable.h"

/** Table "Instrument": the taxonomy that maps a sample's instrument abbreviation to a name and a
    family, each with a sort number. Abbreviations that the taxonomy lacks live in family "Other". */
class DbTableInstrument : public SQLiteTable
{
public:
    DbTableInstrument();

    /** Writes one row per abbreviation of the built-in taxonomy. */
    void fillInitialContent (SQLiteTransaction& transaction) override;

    static constexpr const char* otherFamily = "Other";
};

/** Rebuilds the "Other" family when some sample's abbreviation has no Instrument row: the missing
    abbreviations and the earlier "Other" rows, sorted ignoring case, numbered from 1. With a
    soundbank id only that soundbank's samples are looked at (an import, after which every other
    sample already has its row), so that the cost follows the soundbank, not the library. */
void addMissingInstruments (SQLiteTransaction& transaction, juce::int64 onlySoundbankId = 0);

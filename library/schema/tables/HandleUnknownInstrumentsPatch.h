#pragma once

#include "library/schema/versioning/SqlitePatch.h"

/** Puts the "Other" instrument rows back after a reset of the taxonomy. */
class HandleUnknownInstrumentsPatch : public SqlitePatch
{
public:
    using SqlitePatch::SqlitePatch;

    juce::String apply (SQLiteTransaction& transaction) override;
};

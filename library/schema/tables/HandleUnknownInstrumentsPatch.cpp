/*
 * Runs the shared helper that adds missing instruments and reports through the errors recorded on
 * the transaction, so empty text means success.
 */
#include "library/schema/tables/HandleUnknownInstrumentsPatch.h"

#include "library/schema/tables/DbTableInstrument.h"
#include "library/sqlite/SQLiteTransaction.h"

juce::String HandleUnknownInstrumentsPatch::apply (SQLiteTransaction& transaction)
{
    addMissingInstruments (transaction);
    return transaction.hasErrors() ? transaction.getErrorText() : juce::String();
}

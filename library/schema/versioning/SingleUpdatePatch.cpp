/*
 * Executes the stored statement in the caller's transaction and turns a non-zero result into error
 * text, which stops an upgrade.
 */
#include "library/schema/versioning/SingleUpdatePatch.h"

#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

juce::String SingleUpdatePatch::apply (SQLiteTransaction& transaction)
{
    SQLiteStatement statement (transaction, sql);
    if (statement.execute() != 0)
        return transaction.getErrorText();

    return {};
}

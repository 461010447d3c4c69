/*
 * Empties the table before its own fillInitialContent override writes the fixed rows, so old and
 * new rows cannot clash; a failed delete skips the refill.
 */
#include "library/schema/versioning/ResetContentPatch.h"

#include "library/schema/versioning/SQLiteTable.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

juce::String ResetContentPatch::apply (SQLiteTransaction& transaction)
{
    SQLiteStatement remove (transaction, "DELETE FROM " + table.getName() + ";");
    if (remove.execute() != 0)
        return transaction.getErrorText();

    table.fillInitialContent (transaction);
    return {};
}

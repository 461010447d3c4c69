/*
 * Keeps the library's tables in one ordered list that lookup, check and creation all walk from
 * front to back. The check and the creation share the caller's transaction, through which errors
 * are reported.
 */
#include "library/schema/LibrarySchema.h"

#include "library/schema/LibraryTables.h"
#include "library/schema/tables/DbTableGenre.h"
#include "library/schema/tables/DbTableInstrument.h"
#include "library/schema/tables/DbTableSampleDrawIndex.h"
#include "library/schema/tables/DbTableSampleNameIndex.h"
#include "library/sqlite/SQLiteTransaction.h"

LibrarySchema::LibrarySchema()
{
    tables.add (new DbTableSoundbank());
    tables.add (new DbTableSoundbankFolder());
    tables.add (new DbTableSampleAncestor());
    tables.add (new DbTableSample());
    // Both index tables must come after Sample: SQLite cannot create a trigger on a table that
    // does not exist yet, and the draw index also copies Sample's rows.
    tables.add (new DbTableSampleNameIndex());
    tables.add (new DbTableSampleDrawIndex());
    tables.add (new DbTableSampleTag());
    tables.add (new DbTableInstrument());
    tables.add (new DbTableGenre());
    tables.add (new DbTableUserbankFolder());
    tables.add (new DbTableUserbank());
    tables.add (new DbTableUserbankSample());
}

SQLiteTable* LibrarySchema::findTable (const juce::String& name) const noexcept
{
    for (auto* table : tables)
        if (table->getName() == name)
            return table;

    return nullptr;
}

int LibrarySchema::countTablesNeedingUpdate (SQLiteTransaction& transaction) const
{
    // A failed check ends the count early, so a result of 0 means "nothing to do" only if the
    // transaction has no error.
    int count = 0;
    // After a failed read (a lock held too long) the others would only wait for it again.
    for (auto* table : tables)
        if (table->needsUpdate (transaction))
            ++count;
        else if (transaction.hasErrors())
            break;

    return count;
}

void LibrarySchema::createAll (SQLiteTransaction& transaction, std::atomic<double>& progress) const
{
    const auto n = tables.size();
    for (int i = 0; i < n; ++i)
    {
        // The casts keep the fraction: with twelve tables, i = 3 gives 0.25, where integer
        // division would give 0.
        progress = (double) i / (double) n;
        tables.getUnchecked (i)->create (transaction);
    }

    progress = 1.0;
}

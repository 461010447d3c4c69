#pragma once

#include "library/schema/versioning/SQLiteTable.h"

/** "SampleDrawIndex": for every sample, its place among the samples of its soundbank that have
    its instrument abbreviation and sample type ("rank", from 0 in the order of their ids), so
    that random replacement counts the samples of such a group (its highest rank + 1) and draws
    one of them by its rank from an index, in time that does not grow with the library.

    Columns: "id" (the sample's id), "soundbankId", "instrAbbr", "sampleType", "rank"; index
    "instrAbbr,sampleType,soundbankId,rank". Triggers on "Sample" keep it in step with every
    insert, delete and change of those columns, also when another program writes the file; a
    sample added to a group takes the group's next rank, so ranks stay dense while soundbanks are
    only added and removed whole. An existing file gets the table, its triggers and a row for
    every sample already present when the schema is brought up to date. */
class DbTableSampleDrawIndex : public SQLiteTable
{
public:
    DbTableSampleDrawIndex();

    /** Creates the table, its index and triggers and its rows for the samples already present;
        an existing table only has its revision checked. */
    juce::String create (SQLiteTransaction& transaction) override;

    /** For a bulk insert of one soundbank's samples in one transaction: drops the insert trigger,
        whose writes would make SQLite keep a statement journal for every single INSERT. Returns
        whether the trigger was there and is dropped; only then call resumeInsertTrigger. Other
        connections never see the trigger missing: the drop commits or rolls back with the
        transaction. */
    static bool suspendInsertTrigger (SQLiteTransaction& transaction);

    /** Ranks the soundbank's samples, which must be its only rows, in one statement and creates
        the insert trigger again. Failures are recorded on the transaction. */
    static void resumeInsertTrigger (SQLiteTransaction& transaction, juce::int64 soundbankId);
};

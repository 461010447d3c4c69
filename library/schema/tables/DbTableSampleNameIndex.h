#pragma once

#include "library/schema/versioning/SQLiteTable.h"

/** "SampleNameIndex": a full-text index of the trigrams of every sample name, which finds the
    few samples whose name may contain a search text without reading the name of every sample.

    It is an FTS5 table over the "name" column of "Sample" that stores no text of its own; three
    triggers on "Sample" keep it in step with every insert, delete and rename, so that import and
    removal need not know of it. Its matches are a superset of the names that contain a text of
    three characters or more: it folds case beyond ASCII and does not check that the trigrams
    follow each other, so a query confirms every match against the name itself. */
class DbTableSampleNameIndex : public SQLiteTable
{
public:
    DbTableSampleNameIndex();

    /** Creates the index, its triggers and its entries for the samples already present; an
        existing index only has its revision checked. */
    juce::String create (SQLiteTransaction& transaction) override;

    /** The FTS5 query that matches the names holding every trigram of text: each run of three
        characters as a quoted string (its quotes doubled), joined with AND. Empty for a text
        shorter than minimumTextLength. */
    static juce::String matchQuery (const juce::String& text);

    /** For a bulk insert of one soundbank's samples in one transaction: drops the insert trigger,
        which would flush a new index segment for every single INSERT statement and so make an
        import of many thousands of samples spend most of its time merging them. Returns whether
        the trigger was there and is dropped; only then call resumeInsertTrigger. Other connections
        never see the trigger missing: the drop commits or rolls back with the transaction. */
    static bool suspendInsertTrigger (SQLiteTransaction& transaction);

    /** Indexes the soundbank's samples in one statement and creates the insert trigger again.
        Failures are recorded on the transaction. */
    static void resumeInsertTrigger (SQLiteTransaction& transaction, juce::int64 soundbankId);

    /** Texts shorter than this have no trigram and must be searched without the index. */
    static constexpr int minimumTextLength = 3;
};

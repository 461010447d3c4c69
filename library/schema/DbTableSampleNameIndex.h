#pragma once

#include "library/schema/SQLiteTable.h"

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

    /** Texts shorter than this have no trigram and must be searched without the index. */
    static constexpr int minimumTextLength = 3;
};

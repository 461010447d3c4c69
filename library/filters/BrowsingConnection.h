#pragma once

#include "library/sqlite/SQLiteConnection.h"
#include "library/sqlite/SQLiteSelectBuilder.h"

#include <functional>
#include <memory>

class SQLiteResult;

/** The connection on which the browser's listings run. It opens on first use and stays open, so
    that a listing neither opens the file nor reads the schema again, and it keeps the pages it
    read in a cache of its own.

    While standing filters restrict the chain being browsed, the samples that pass them are found
    once, when the browser's top level is rebuilt, and their keys are copied into a temporary table
    that only this connection sees ("temp.FilteredSample", kept in memory): the id and the columns
    by which the filters group, join and choose samples, nothing else. Every column and listing
    below then reads that table in place of "Sample": it groups the few narrow rows of the
    matching samples without testing the standing conditions, or reading the rows that fail them,
    again. Only a listing of samples reads the rest of their rows from "Sample", by id, for the
    samples it lists. The copy serves every later rebuild with the same standing conditions until
    the file is written. Items hold the table's name in their queries; a later copy replaces the
    rows they read.

    Used on the message thread only. */
class BrowsingConnection
{
public:
    explicit BrowsingConnection (const SQLiteDatabase& database);
    ~BrowsingConnection();

    /** Runs the builder's SELECT with its values bound and hands every row to the callback. A
        failure is logged by the SQLite layer and yields no rows. */
    void forEachRow (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow);

    /** Runs the SELECT text with the builder's values bound in their order. */
    void forEachRow (const juce::String& sql, const SQLiteSelectBuilder& boundValues,
                     const std::function<void (const SQLiteResult&)>& useRow);

    /** Runs a listing of samples: the builder's columns and order name the sample's columns
        (alias "s"). On the copy, those it does not hold are read from the sample's row. */
    void forEachSample (SQLiteSelectBuilder builder, const std::function<void (const SQLiteResult&)>& useRow);

    /** Copies the keys of the samples (alias "s") that pass the condition into the temporary
        table, which the listings read from then on; when candidates holds a SELECT of sample ids
        (column "id"), only those samples are tested. Returns false, and the listings read
        "Sample", when they could not be copied. */
    bool storeMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates);

    /** The listings read "Sample" again. */
    void readAllSamples() noexcept { sampleTable = allSamples; }

    /** The table that the listings read samples from: "Sample" or "temp.FilteredSample". */
    const char* getSampleTable() const noexcept { return sampleTable; }

private:
    SQLiteConnection* open();
    bool run (const juce::String& sql, const std::vector<SQLiteValue>& values = {});

    /** The file's data version as this connection sees it, −1 when it could not be read. */
    juce::int64 readDataVersion();

    /** What the copy holds: the samples that passed these conditions at this data version. */
    struct CopiedMatches
    {
        SQLiteCondition condition, candidates;
        juce::int64 dataVersion;
    };

    static constexpr const char* allSamples = "Sample";
    static constexpr const char* matchingSamples = "temp.FilteredSample";

    SQLiteDatabase database;
    std::unique_ptr<SQLiteConnection> connection;
    const char* sampleTable = allSamples;
    std::unique_ptr<CopiedMatches> copied;

    JUCE_DECLARE_NON_COPYABLE (BrowsingConnection)
};

#pragma once

#include "library/sqlite/SQLiteConnection.h"
#include "library/sqlite/SQLiteIdSet.h"
#include "library/sqlite/SQLiteSelectBuilder.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class SQLiteResult;

/** The connection on which the browser's listings run. It opens on first use and stays open, so
    that a listing neither opens the file nor reads the schema again, and it keeps the pages it
    read in a cache of its own.

    While standing filters restrict the chain being browsed, the samples that pass them are found
    once, when the browser's top level is rebuilt, and kept in one of two ways that only this
    connection sees:
    - Copied: their keys go into a temporary table ("temp.FilteredSample", kept in memory): the id
      and the columns by which the filters group, join and choose samples, nothing else. Every
      column and listing below then reads that table in place of "Sample": it groups the few
      narrow rows of the matching samples without testing the standing conditions, or reading the
      rows that fail them, again. Only a listing of samples reads the rest of their rows from
      "Sample", by id, for the samples it lists.
    - Tested in place, when a search offers many candidates (LibraryLimits::
      samplesPerCopiedCandidate): copying would read the row of every candidate. Their ids are
      kept in memory instead, and the listings read "Sample" under the standing conditions with
      "isCandidate(s.id)" in front, which SQLite tests from the index entry of each sample it
      steps over before it reads the row. Each column then finds its values one by one, each
      where an index of "Sample" meets the first candidate that passes, so a column costs the
      index entries it steps over rather than a row per match.
    Either serves every later rebuild with the same standing conditions until the file is
    written. Items hold the table's name, or the test, in their queries; a later rebuild replaces
    what they read.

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

    /** Runs a listing of samples and returns their ids in its order, each once: the builder's
        order names the sample's columns (alias "s") and ends with its id; on the copy those it
        does not hold are read from the sample's row. */
    std::vector<juce::int64> listSampleIds (SQLiteSelectBuilder builder);

    /** Runs a listing of samples (alias "s") and returns their ids, each once, in the URL order of
        their folders and by id within a folder; the builder's columns and order are replaced. */
    std::vector<juce::int64> listSampleIdsByFolder (SQLiteSelectBuilder builder);

    /** Prepares the listings for the samples (alias "s") that pass the condition; when candidates
        holds a SELECT of sample ids (column "id"), only those samples can pass. Copies the matches
        or keeps the candidates to test in place, and returns the condition that the listings
        apply then: none on the copy, the test and the condition in place, and the condition
        alone, on "Sample", when neither could be prepared. */
    SQLiteCondition storeMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates);

    /** The listings read "Sample" again, with nothing prepared. */
    void readAllSamples() noexcept;

    /** The table that the listings read samples from: "Sample" or "temp.FilteredSample". */
    const char* getSampleTable() const noexcept { return sampleTable; }

    /** True while the listings read "Sample" and test the candidates of a search in place. */
    bool testsCandidatesInPlace() const noexcept { return testingInPlace; }

private:
    SQLiteConnection* open();
    bool run (const juce::String& sql, const std::vector<SQLiteValue>& values = {});

    /** Each folder's place in the URL order of all folders, by folder id, as of the file's data
        version. */
    const std::unordered_map<juce::int64, int>& getFolderPlaces();

    /** The file's data version as this connection sees it, −1 when it could not be read. */
    juce::int64 readDataVersion();

    /** Reads the candidates' ids into the set; false when the query failed. */
    bool readCandidates (const SQLiteCondition& candidates);

    /** Whether the candidates read are few enough to copy. */
    bool copyingCostsLess();

    bool copyMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates);

    /** The condition that the listings apply, as prepared. */
    SQLiteCondition getListingCondition() const;

    /** What is prepared: the samples that pass these conditions at this data version, copied or
        to be tested in place. */
    struct StoredMatches
    {
        SQLiteCondition condition, candidates;
        juce::int64 dataVersion;
        bool inPlace;
    };

    static constexpr const char* allSamples = "Sample";
    static constexpr const char* matchingSamples = "temp.FilteredSample";

    SQLiteDatabase database;

    // The connection's SQL function refers to the set, which is therefore destroyed after it.
    SQLiteIdSet candidateIds;
    std::unique_ptr<SQLiteConnection> connection;

    std::unordered_map<juce::int64, int> folderPlaces;
    juce::int64 folderPlacesVersion = -1;

    const char* sampleTable = allSamples;
    bool testingInPlace = false;
    std::unique_ptr<StoredMatches> stored;

    JUCE_DECLARE_NON_COPYABLE (BrowsingConnection)
    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowsingConnection)
};

#include "library/filters/BrowsingConnection.h"

#include "library/LibraryLimits.h"
#include "library/schema/LibraryTables.h"
#include "library/sqlite/SQLiteResult.h"
#include "library/sqlite/SQLiteStatement.h"

#include <algorithm>

namespace
{
/** The columns of "Sample" that the copy of the matching samples holds: the id and every column
    by which a filter groups, joins or chooses samples. */
const juce::StringArray& copiedSampleColumns()
{
    static const juce::StringArray columns { "id", "soundbankId", "parentId", "instrAbbr", "bpmGroup", "key" };
    return columns;
}

/** The copied columns as "Sample" declares them (type, key and collation), so that the copy
    compares, groups and orders their values as "Sample" does. */
juce::String declareCopiedSampleColumns()
{
    const DbTableSample definition;
    const auto declarations = juce::StringArray::fromTokens (
        definition.getCreateTableSql().fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false),
        ",", {});

    juce::StringArray copied;
    for (const auto& declaration : declarations)
        if (copiedSampleColumns().contains (declaration.upToFirstOccurrenceOf (" ", false, false)))
            copied.add (declaration);

    return "(" + copied.joinIntoString (",") + ")";
}

/** The SQL function that tests a sample id against the candidates kept in memory. */
constexpr const char* candidateTest = "isCandidate";

bool sameCondition (const SQLiteCondition& a, const SQLiteCondition& b)
{
    return a.text == b.text && a.values == b.values;
}

/** Whether one of the comma-separated expressions is a column of "s" that the copy does not hold. */
bool namesUncopiedColumn (const juce::String& expressions)
{
    for (const auto& part : juce::StringArray::fromTokens (expressions, ",", {}))
    {
        const auto expression = part.trim();
        if (expression.startsWith ("s.") && ! copiedSampleColumns().contains (expression.substring (2)))
            return true;
    }

    return false;
}

/** The comma-separated expressions with every column of "s" read from "sr" instead. */
juce::String readFromSampleRow (const juce::String& expressions)
{
    auto parts = juce::StringArray::fromTokens (expressions, ",", {});
    for (auto& part : parts)
    {
        part = part.trim();
        const bool distinct = part.startsWithIgnoreCase ("DISTINCT ");
        auto expression = distinct ? part.substring (9).trimStart() : part;
        if (expression.startsWith ("s."))
            expression = "sr." + expression.substring (2);

        part = (distinct ? "DISTINCT " : "") + expression;
    }

    return parts.joinIntoString (", ");
}
} // namespace

BrowsingConnection::BrowsingConnection (const SQLiteDatabase& databaseToBrowse) : database (databaseToBrowse) {}

BrowsingConnection::~BrowsingConnection() = default;

SQLiteConnection* BrowsingConnection::open()
{
    if (connection != nullptr)
        return connection.get();

    connection = std::make_unique<SQLiteConnection> (database);

    // The copy lives in memory, its id the primary key, so that joins and look-ups by id stay
    // searches. Each copy reads rows from all over "Sample": a page cache of 16 MB holds that table
    // of a library of 100,000 samples (about 9 MB), which the default 2 MB would read from the file
    // again every time.
    const juce::String setup[] = {
        "PRAGMA temp_store=MEMORY;",
        "PRAGMA cache_size=-16384;",
        "CREATE TEMP TABLE IF NOT EXISTS FilteredSample" + declareCopiedSampleColumns() + ";",
    };

    for (const auto& sql : setup)
        if (! run (sql))
        {
            connection.reset();
            return nullptr;
        }

    // A search's patterns start with "%", which no index can search for: preparing a listing
    // once more to look for such a start would be wasted.
    connection->planWithoutBoundValues();

    if (! candidateIds.registerFunction (*connection, candidateTest))
    {
        connection.reset();
        return nullptr;
    }

    return connection.get();
}

bool BrowsingConnection::run (const juce::String& sql, const std::vector<SQLiteValue>& values)
{
    SQLiteStatement statement (*connection, sql);
    statement.bindValues (values);
    return statement.execute() == 0;
}

void BrowsingConnection::forEachRow (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow)
{
    forEachRow (builder.toSql(), builder, useRow);
}

void BrowsingConnection::forEachRow (const juce::String& sql, const SQLiteSelectBuilder& boundValues,
                                     const std::function<void (const SQLiteResult&)>& useRow)
{
    auto* openConnection = open();
    if (openConnection == nullptr)
        return;

    // The statement goes when the rows are read: one left on a row would keep its read snapshot
    // and hold back the write-ahead log's checkpoints.
    SQLiteStatement query (*openConnection, sql);
    boundValues.bindValues (query);

    auto& rows = query.executeQuery();
    while (rows.next())
        useRow (rows);
}

std::vector<juce::int64> BrowsingConnection::listSampleIds (SQLiteSelectBuilder builder)
{
    // The columns are the order's, so that one sort makes them distinct and puts them in order.
    builder.setColumns ("DISTINCT " + builder.getOrderBy());

    // By the table the listing reads: an item of an earlier tree still lists the copy. The
    // conditions choose the samples on the copy; only then is each chosen sample's row looked up
    // by its id. The unary plus keeps SQLite from turning the join around, which would read every
    // row of "Sample" and search the copy for it.
    if (builder.getFrom().startsWith (juce::String (matchingSamples) + " ") && namesUncopiedColumn (builder.getOrderBy()))
    {
        builder.innerJoin (allSamples, "sr", "sr.id=+s.id");
        builder.setColumns (readFromSampleRow (builder.getColumns()));
        builder.setOrderBy (readFromSampleRow (builder.getOrderBy()));
    }

    const auto idColumn = juce::StringArray::fromTokens (builder.getOrderBy(), ",", {}).size() - 1;
    std::vector<juce::int64> ids;
    forEachRow (builder, [&ids, idColumn] (const SQLiteResult& row) { ids.push_back (row.getInt64 (idColumn)); });
    return ids;
}

std::vector<juce::int64> BrowsingConnection::listSampleIdsByFolder (SQLiteSelectBuilder builder)
{
    // The listing reads the folder and id of each sample from an index and sorts them here by the
    // folders' places in URL order, which are read once per version of the file: sorting by the
    // URL in the statement would join every listed sample's folder row and sort the rows with
    // their URLs.
    if (open() == nullptr)
        return {};

    builder.setColumns ("s.parentId,s.id");
    builder.setOrderBy ({});

    struct Listed
    {
        int folderPlace;
        juce::int64 id;
    };

    std::vector<Listed> listed;
    const auto& places = getFolderPlaces();
    forEachRow (builder, [&] (const SQLiteResult& row) {
        // A sample whose folder has no row is not listed, as a join with the folders would drop it.
        if (const auto place = places.find (row.getInt64 (0)); place != places.end())
            listed.push_back ({ place->second, row.getInt64 (1) });
    });

    std::sort (listed.begin(), listed.end(), [] (const Listed& a, const Listed& b) {
        return a.folderPlace != b.folderPlace ? a.folderPlace < b.folderPlace : a.id < b.id;
    });

    // A sample listed once per joined row (per tag, say) is kept once.
    std::vector<juce::int64> ids;
    ids.reserve (listed.size());
    for (const auto& sample : listed)
        if (ids.empty() || ids.back() != sample.id)
            ids.push_back (sample.id);

    return ids;
}

const std::unordered_map<juce::int64, int>& BrowsingConnection::getFolderPlaces()
{
    const auto version = readDataVersion();
    if (version >= 0 && version == folderPlacesVersion)
        return folderPlaces;

    folderPlaces.clear();
    folderPlacesVersion = version;

    SQLiteSelectBuilder folders;
    folders.setColumns ("sf.id");
    folders.setFrom ("SoundbankFolder", "sf");
    folders.setOrderBy ("sf.url");
    forEachRow (folders, [this] (const SQLiteResult& row) { folderPlaces.emplace (row.getInt64 (0), (int) folderPlaces.size()); });
    return folderPlaces;
}

juce::int64 BrowsingConnection::readDataVersion()
{
    SQLiteStatement query (*connection, "PRAGMA data_version;");
    auto& row = query.executeQuery();
    return row.next() ? row.getInt64 (0) : -1;
}

void BrowsingConnection::readAllSamples() noexcept
{
    sampleTable = allSamples;
    testingInPlace = false;
}

SQLiteCondition BrowsingConnection::storeMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates)
{
    readAllSamples();

    if (open() == nullptr)
        return condition;

    // What is stored is kept while the conditions stay the same and nothing was written to the
    // file since (a commit of any other connection changes the data version, which is read before
    // storing, so that a write meanwhile counts as after it): the browser finds its selection
    // again through the chain of every rebuild, and columns come and go under one search, each of
    // which would otherwise find the same matches again.
    const auto version = readDataVersion();
    const bool same = stored != nullptr && version >= 0 && stored->dataVersion == version
                      && sameCondition (stored->condition, condition) && sameCondition (stored->candidates, candidates);

    if (! same)
    {
        stored.reset();

        const bool inPlace = ! candidates.isEmpty() && readCandidates (candidates) && ! copyingCostsLess();
        if (! inPlace && ! copyMatches (condition, candidates))
            return condition;

        stored = std::make_unique<StoredMatches> (StoredMatches { condition, candidates, version, inPlace });
    }

    testingInPlace = stored->inPlace;
    sampleTable = testingInPlace ? allSamples : matchingSamples;
    return getListingCondition();
}

SQLiteCondition BrowsingConnection::getListingCondition() const
{
    if (! stored->inPlace)
        return {};

    return { juce::String (candidateTest) + "(s.id) AND (" + stored->condition.text + ")", stored->condition.values };
}

bool BrowsingConnection::readCandidates (const SQLiteCondition& candidates)
{
    const auto errorsBefore = connection->getErrors().size();

    SQLiteStatement query (*connection, candidates.text);
    query.bindValues (candidates.values);

    std::vector<juce::int64> ids;
    auto& rows = query.executeQuery();
    while (rows.next())
        ids.push_back (rows.getInt64 (0));

    candidateIds.assign (std::move (ids));
    return connection->getErrors().size() == errorsBefore;
}

bool BrowsingConnection::copyingCostsLess()
{
    // The largest id stands for the number of samples: SQLite numbers new rows on from it.
    SQLiteStatement query (*connection, "SELECT max(id) FROM Sample;");
    auto& row = query.executeQuery();
    const auto samples = row.next() ? row.getInt64 (0) : 0;

    return (juce::int64) candidateIds.size() * LibraryLimits::samplesPerCopiedCandidate < samples;
}

bool BrowsingConnection::copyMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates)
{
    if (! run ("DELETE FROM temp.FilteredSample;"))
        return false;

    const auto& columns = copiedSampleColumns();

    juce::String sql;
    sql << "INSERT OR IGNORE INTO temp.FilteredSample (" << columns.joinIntoString (",") << ") SELECT s."
        << columns.joinIntoString (",s.");

    // From the candidates each sample is read once by its id; one offered twice (its name and
    // its folder match) is copied once.
    std::vector<SQLiteValue> values;
    if (candidates.isEmpty())
        sql << " FROM Sample s";
    else
    {
        sql << " FROM (" << candidates.text << ") c CROSS JOIN Sample s ON s.id=c.id";
        values = candidates.values;
    }

    sql << " WHERE " << condition.text << ";";
    values.insert (values.end(), condition.values.begin(), condition.values.end());

    return run (sql, values);
}

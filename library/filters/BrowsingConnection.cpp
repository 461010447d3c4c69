#include "library/filters/BrowsingConnection.h"

#include "library/schema/LibraryTables.h"
#include "library/sqlite/SQLiteResult.h"
#include "library/sqlite/SQLiteStatement.h"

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

bool sameCondition (const SQLiteCondition& a, const SQLiteCondition& b)
{
    return a.text == b.text && a.values == b.values;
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

void BrowsingConnection::forEachSample (SQLiteSelectBuilder builder, const std::function<void (const SQLiteResult&)>& useRow)
{
    // By the table the listing reads: an item of an earlier tree still lists the copy.
    if (builder.getFrom().startsWith (juce::String (matchingSamples) + " "))
    {
        // The conditions choose the samples on the copy; only then is each chosen sample's row
        // looked up by its id. The unary plus keeps SQLite from turning the join around, which
        // would read every row of "Sample" and search the copy for it.
        builder.innerJoin (allSamples, "sr", "sr.id=+s.id");
        builder.setColumns (readFromSampleRow (builder.getColumns()));
        builder.setOrderBy (readFromSampleRow (builder.getOrderBy()));
    }

    forEachRow (builder, useRow);
}

juce::int64 BrowsingConnection::readDataVersion()
{
    SQLiteStatement query (*connection, "PRAGMA data_version;");
    auto& row = query.executeQuery();
    return row.next() ? row.getInt64 (0) : -1;
}

bool BrowsingConnection::storeMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates)
{
    readAllSamples();

    if (open() == nullptr)
        return false;

    // The copy is kept while the conditions stay the same and nothing was written to the file
    // since (a commit of any other connection changes the data version, which is read before
    // copying, so that a write during the copy counts as after it): the browser finds its
    // selection again through the chain of every rebuild, and columns come and go under one
    // search, each of which would otherwise copy the same matches again.
    const auto version = readDataVersion();
    if (copied != nullptr && version >= 0 && copied->dataVersion == version
        && sameCondition (copied->condition, condition) && sameCondition (copied->candidates, candidates))
    {
        sampleTable = matchingSamples;
        return true;
    }

    copied.reset();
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

    if (! run (sql, values))
        return false;

    copied = std::make_unique<CopiedMatches> (CopiedMatches { condition, candidates, version });
    sampleTable = matchingSamples;
    return true;
}

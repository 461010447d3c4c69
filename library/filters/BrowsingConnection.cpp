#include "library/filters/BrowsingConnection.h"

#include "library/schema/LibraryTables.h"
#include "library/sqlite/SQLiteStatement.h"

BrowsingConnection::BrowsingConnection (const SQLiteDatabase& databaseToBrowse) : database (databaseToBrowse) {}

BrowsingConnection::~BrowsingConnection() = default;

SQLiteConnection* BrowsingConnection::open()
{
    if (connection != nullptr)
        return connection.get();

    connection = std::make_unique<SQLiteConnection> (database);

    // The copy has the columns of "Sample", its id as the primary key, so that joins and look-ups
    // by id stay searches, and lives in memory. Each copy reads rows from all over "Sample"; a
    // page cache of 16 MB (filled as pages are read) holds that table of a library of 100,000
    // samples (about 9 MB), which the default 2 MB would read from the file again every time.
    const DbTableSample definition;
    const auto columns = definition.getCreateTableSql().fromFirstOccurrenceOf ("(", true, false);

    const juce::String setup[] = {
        "PRAGMA temp_store=MEMORY;",
        "PRAGMA cache_size=-16384;",
        "CREATE TEMP TABLE IF NOT EXISTS FilteredSample" + columns,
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
    auto* openConnection = open();
    if (openConnection == nullptr)
        return;

    // The statement goes when the rows are read: one left on a row would keep its read snapshot
    // and hold back the write-ahead log's checkpoints.
    SQLiteStatement query (*openConnection, builder.toSql());
    builder.bindValues (query);

    auto& rows = query.executeQuery();
    while (rows.next())
        useRow (rows);
}

bool BrowsingConnection::storeMatches (const SQLiteCondition& condition, const SQLiteCondition& candidates)
{
    readAllSamples();

    if (open() == nullptr || ! run ("DELETE FROM temp.FilteredSample;"))
        return false;

    // The columns by name: a file made by another version may order them differently.
    const DbTableSample definition;
    const auto& columns = definition.getColumnNames();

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

    sampleTable = matchingSamples;
    return true;
}

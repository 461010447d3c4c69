/*
 * Opens one SQLite file in a temporary folder and gives tests helpers that run SQL on it directly.
 * The constructor makes that file the process-wide default path and the destructor clears it
 * again. The probe's queries each build a statement of their own, read its rows into plain values
 * and drop it on return.
 */
#include "tests/library/support/TestDatabase.h"

#include "library/sqlite/SQLiteStatement.h"

namespace vendril::test
{
TestDatabase::TestDatabase (int busyTimeoutMilliseconds)
{
    // Assigned here rather than passed to the base, which is constructed before the folder member
    // that supplies the path.
    database = SQLiteDatabase (getFile().getFullPathName(), busyTimeoutMilliseconds);
    SQLiteDatabase::setDefaultPath (database.getPath());
}

TestDatabase::~TestDatabase()
{
    SQLiteDatabase::setDefaultPath ({});
}

juce::int64 DatabaseProbe::queryInt (const juce::String& sql) const
{
    SQLiteStatement statement (database, sql);
    auto& rows = statement.executeQuery();
    return rows.next() ? rows.getInt64 (0) : -1;
}

juce::StringArray columnStrings (SQLiteStatement& query)
{
    juce::StringArray values;
    auto& rows = query.executeQuery();
    while (rows.next())
        values.add (rows.getString (0));

    return values;
}

juce::StringArray DatabaseProbe::queryStrings (const juce::String& sql) const
{
    SQLiteStatement statement (database, sql);
    return columnStrings (statement);
}

juce::StringArray DatabaseProbe::queryRows (const juce::String& sql) const
{
    SQLiteStatement statement (database, sql);
    juce::StringArray rows;
    auto& result = statement.executeQuery();
    while (result.next())
    {
        juce::StringArray columns;
        // NULL is spelled out so that it differs from an empty text: the row (1, NULL, '') becomes
        // "1|NULL|".
        for (int c = 0; c < result.getColumnCount(); ++c)
            columns.add (result.isNull (c) ? juce::String ("NULL") : result.getString (c));

        rows.add (columns.joinIntoString ("|"));
    }

    return rows;
}

bool DatabaseProbe::run (const juce::String& sql) const
{
    SQLiteStatement statement (database, sql);
    return statement.execute() == 0;
}

juce::String DatabaseProbe::integrityCheck() const
{
    return queryStrings ("PRAGMA integrity_check").joinIntoString ("\n");
}
} // namespace vendril::test

#include "library/sqlite/SQLitePragma.h"

#include "library/sqlite/SQLiteStatement.h"

juce::String executePragma (const SQLiteDatabase& database, const juce::String& setting)
{
    SQLiteStatement statement (database, "PRAGMA " + setting + ";");
    statement.executeQuery();
    return statement.getErrorText();
}

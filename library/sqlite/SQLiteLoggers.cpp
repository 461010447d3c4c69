/*
 * Hands out one category logger for each part of the SQLite layer; each is a function-local
 * static, so concurrent first calls still construct it once.
 */
#include "library/sqlite/SQLiteLoggers.h"

namespace SQLiteLoggers
{
const CategoryLogger& connection()
{
    static const CategoryLogger logger ("SQLiteConnection");
    return logger;
}

const CategoryLogger& statement()
{
    static const CategoryLogger logger ("SQLiteStatement");
    return logger;
}

const CategoryLogger& table()
{
    static const CategoryLogger logger ("SQLiteTable");
    return logger;
}

const CategoryLogger& schemaPatcher()
{
    static const CategoryLogger logger ("SQLiteSchemaPatcher");
    return logger;
}
} // namespace SQLiteLoggers

/*
 * Collects a table's columns, indexes and patches, then generates the SQL that creates it or hands
 * it to the patcher for an upgrade. Columns are kept as parallel arrays, with the index, unique
 * and no-case options stored as lists of column positions. Subclasses must finish their
 * description before create or needsUpdate is called, since the patch count serves as the current
 * revision. A new table gets the full current description at once, so a change made by a patch
 * must also be present in the columns, indexes or initial content.
 */
#include "library/schema/versioning/SQLiteTable.h"

#include "library/schema/versioning/ResetContentPatch.h"
#include "library/schema/versioning/SQLiteSchemaPatcher.h"
#include "library/schema/versioning/SingleUpdatePatch.h"
#include "library/sqlite/SQLiteLoggers.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

SQLiteTable::SQLiteTable (const juce::String& tableName)
    : name (tableName)
{
}

SQLiteTable::~SQLiteTable() = default;

const char* SQLiteTable::typeWord (int type) noexcept
{
    switch (type)
    {
        case integerColumn: return "INTEGER";
        case floatColumn: return "FLOAT";
        case textColumn: return "TEXT";
        default: return nullptr;
    }
}

void SQLiteTable::addColumn (const juce::String& columnName, int type, bool indexed, bool unique, bool noCase)
{
    // Rejecting the type here keeps columns and types equally long and ensures typeWord never
    // yields null when the SQL is built.
    if (typeWord (type) == nullptr)
    {
        const auto& logger = SQLiteLoggers::table();
        if (logger.isEnabled (CategoryLogger::error))
            logger.log (CategoryLogger::error, "SQLiteTable: unsupported type " + juce::String (type)
                                                   + " for column " + columnName + " in table " + name);
        return;
    }

    // The position is taken before the append, so it is the new column's own index.
    const auto position = columns.size();
    columns.add (columnName);
    types.add (type);

    if (indexed)
        indexedColumns.add (position);
    if (unique)
        uniqueColumns.add (position);
    if (noCase)
        noCaseColumns.add (position);
}

void SQLiteTable::addIndex (const juce::String& columnList)
{
    compoundIndexes.add (columnList);
}

void SQLiteTable::addPatch (std::unique_ptr<SqlitePatch> patch)
{
    // The OwnedArray deletes the patch, so the unique_ptr has to give it up.
    patches.add (patch.release());
}

void SQLiteTable::addResetContentPatch()
{
    // Numbering continues from the patches already added: the first gets revision 1, the next 2.
    // The order of the add calls is therefore part of the schema, and new patches belong at the
    // end.
    addPatch (std::make_unique<ResetContentPatch> (patches.size() + 1, *this));
}

void SQLiteTable::addUpdatePatch (const juce::String& sql)
{
    addPatch (std::make_unique<SingleUpdatePatch> (patches.size() + 1, sql));
}

void SQLiteTable::fillInitialContent (SQLiteTransaction&)
{
}

bool SQLiteTable::dropTrigger (SQLiteTransaction& transaction, const juce::String& triggerName)
{
    SQLiteStatement find (transaction, "SELECT 1 FROM sqlite_master WHERE type='trigger' AND name=?;");
    find.bindString (1, triggerName);
    if (! find.executeQuery().next())
        return false;

    // The lookup still stands on its row in sqlite_master, the table the drop changes, so it is
    // reset first.
    find.reset();
    // SQLite binds values but not identifiers, so the name becomes part of the SQL text and must
    // be a plain identifier.
    return SQLiteStatement (transaction, "DROP TRIGGER " + triggerName + ";").execute() == 0;
}

// SchemaVersion, for example, becomes "CREATE TABLE IF NOT EXISTS SchemaVersion(tableName TEXT
// PRIMARY KEY COLLATE NOCASE,revision INTEGER);".
juce::String SQLiteTable::getCreateTableSql() const
{
    juce::String sql;
    sql << "CREATE TABLE IF NOT EXISTS " << name << "(";

    for (int i = 0; i < columns.size(); ++i)
    {
        if (i > 0)
            sql << ",";

        sql << columns[i] << " " << typeWord (types[i]);

        // Column 0 gets PRIMARY KEY even when marked unique; its unique mark then only affects its
        // index.
        if (i == 0)
            sql << " PRIMARY KEY";
        else if (uniqueColumns.contains (i))
            sql << " UNIQUE";

        if (noCaseColumns.contains (i))
            sql << " COLLATE NOCASE";
    }

    return sql + ");";
}

juce::StringArray SQLiteTable::getCreateIndexSql() const
{
    juce::StringArray texts;

    for (const auto position : indexedColumns)
    {
        const auto& column = columns[position];
        texts.add ("CREATE " + juce::String (uniqueColumns.contains (position) ? "UNIQUE " : "")
                   + "INDEX IF NOT EXISTS idx_" + name + "_" + column + " ON " + name + "(" + column + ")");
    }

    // The list "a,b" on table T gives the index name idx_T_a_b; a space in the list would end up
    // in the name and break the statement.
    for (const auto& list : compoundIndexes)
        texts.add ("CREATE INDEX IF NOT EXISTS idx_" + name + "_" + list.replace (",", "_")
                   + " ON " + name + "(" + list + ")");

    return texts;
}

juce::String SQLiteTable::create (SQLiteTransaction& transaction)
{
    const auto presence = getPresence (transaction);
    const auto error = presence == Presence::present   ? SQLiteSchemaPatcher().upgrade (*this, transaction)
                       : presence == Presence::missing ? createNew (transaction)
                                                       : transaction.getErrorText();
    if (error.isNotEmpty())
        transaction.setFailed();

    return error;
}

bool SQLiteTable::needsUpdate (SQLiteTransaction& transaction)
{
    const auto presence = getPresence (transaction);
    // A missing table needs work, whereas an unknown one answers false.
    if (presence != Presence::present)
        return presence == Presence::missing;

    SQLiteSchemaPatcher patcher;
    // Even this check may write: SchemaVersion has to exist before readRevision can select from
    // it.
    patcher.ensureVersionTable (transaction);
    return patcher.readRevision (*this, transaction) != getRevision();
}

SQLiteTable::Presence SQLiteTable::getPresence (SQLiteTransaction& transaction)
{
    // The statement fails to prepare, or to step, when it cannot read the catalogue.
    const auto errorsBefore = transaction.getConnection().getErrors().size();
    SQLiteStatement query (transaction, "select 1 FROM sqlite_master WHERE type='table' and name=?");
    query.bindString (1, name);
    const auto found = query.executeQuery().next();

    // Earlier failures may already be on the connection, so only a changed count shows that this
    // lookup failed and that "no row" does not mean missing.
    if (transaction.getConnection().getErrors().size() != errorsBefore)
        return Presence::unknown;

    return found ? Presence::present : Presence::missing;
}

juce::String SQLiteTable::createNew (SQLiteTransaction& transaction)
{
    {
        SQLiteStatement createTable (transaction, getCreateTableSql());
        createTable.execute();
    }

    if (transaction.hasErrors())
        return transaction.getErrorText();

    const auto indexError = createIndexes (transaction);
    if (indexError.isNotEmpty())
        return indexError;

    // The fill returns nothing; failures it records surface in the error text from storeRevision.
    fillInitialContent (transaction);

    // A new table is recorded at its current revision; its patches are not applied.
    SQLiteSchemaPatcher patcher;
    patcher.ensureVersionTable (transaction);
    return patcher.storeRevision (*this, transaction, getRevision());
}

juce::String SQLiteTable::createIndexes (SQLiteTransaction& transaction)
{
    for (const auto& sql : getCreateIndexSql())
    {
        SQLiteStatement createIndex (transaction, sql);
        createIndex.execute();

        if (transaction.hasErrors())
            return transaction.getErrorText();
    }

    return {};
}

#pragma once

#include "library/schema/versioning/SqlitePatch.h"

#include <memory>

/** Describes one table of the database: its columns, indexes and the ordered patches that bring
    an older table up to date. Within a transaction it creates the table at its current revision,
    or applies the patches after the revision stored in "SchemaVersion". */
class SQLiteTable
{
public:
    enum ColumnType
    {
        integerColumn = 1,
        floatColumn = 2,
        textColumn = 3
    };

    explicit SQLiteTable (const juce::String& tableName);
    virtual ~SQLiteTable();

    /** Appends a column of type 1 to 3; any other type is logged and left out. Column 0 becomes
        the primary key. */
    virtual void addColumn (const juce::String& columnName, int type, bool indexed = false,
                            bool unique = false, bool noCase = false);

    /** Adds a compound index over a comma-separated list of columns without spaces. */
    virtual void addIndex (const juce::String& columnList);

    /** Upgrades the table when it exists, else creates it. A non-empty error text also marks the
        transaction failed, so that all of it rolls back. */
    virtual juce::String create (SQLiteTransaction& transaction);

    /** Writes the table's fixed rows; nothing unless a table overrides it. */
    virtual void fillInitialContent (SQLiteTransaction& transaction);

    /** Adds a patch whose revision the caller chose; the table owns it. */
    void addPatch (std::unique_ptr<SqlitePatch> patch);
    void addResetContentPatch();
    void addUpdatePatch (const juce::String& sql);

    /** Whether the table is in the file, or unknown when the file's catalogue could not be read
        (another connection held its lock beyond the busy timeout; the failure is recorded on the
        transaction). A lock is no missing table: creating the table would only meet it again. */
    enum class Presence
    {
        missing,
        present,
        unknown
    };
    Presence getPresence (SQLiteTransaction& transaction);

    /** True when the table is missing or its stored revision differs from its patch count; false
        when its presence is unknown. */
    bool needsUpdate (SQLiteTransaction& transaction);

    const juce::String& getName() const noexcept { return name; }
    int getRevision() const noexcept { return patches.size(); }
    int getNumPatches() const noexcept { return patches.size(); }
    SqlitePatch* getPatch (int index) const noexcept { return patches[index]; }
    const juce::StringArray& getColumnNames() const noexcept { return columns; }

    /** Drops the trigger when the file has it; returns whether it was there and is dropped. */
    static bool dropTrigger (SQLiteTransaction& transaction, const juce::String& triggerName);

    /** The CREATE TABLE text of the table. */
    juce::String getCreateTableSql() const;

    /** The CREATE INDEX texts: single-column indexes first, then the compound ones. */
    juce::StringArray getCreateIndexSql() const;

protected:
    juce::String createNew (SQLiteTransaction& transaction);

private:
    static const char* typeWord (int type) noexcept;
    juce::String createIndexes (SQLiteTransaction& transaction);

    juce::String name;
    juce::StringArray columns;
    juce::Array<int> types, indexedColumns, uniqueColumns, noCaseColumns;
    juce::StringArray compoundIndexes;
    juce::OwnedArray<SqlitePatch> patches;

    JUCE_DECLARE_NON_COPYABLE (SQLiteTable)
};

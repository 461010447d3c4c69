#pragma once

#include "library/schema/versioning/SQLiteTable.h"

#include <atomic>

/** The twelve tables of the library database in their update order: Soundbank, SoundbankFolder,
    SampleAncestor, Sample, SampleNameIndex, SampleDrawIndex, SampleTag, Instrument, SoundbankGenre, UserbankFolder,
    Userbank, UserbankSample. */
class LibrarySchema
{
public:
    LibrarySchema();

    int getNumTables() const noexcept { return tables.size(); }
    SQLiteTable& getTable (int index) const noexcept { return *tables.getUnchecked (index); }

    /** The table of that name, or null. */
    SQLiteTable* findTable (const juce::String& name) const noexcept;

    /** How many tables are missing or behind their patches; it stops at the first table whose
        check failed, which leaves its error on the transaction. */
    int countTablesNeedingUpdate (SQLiteTransaction& transaction) const;

    /** Creates or upgrades every table on the shared transaction, setting progress to i / n
        before table i. A failing table has marked the transaction failed. */
    void createAll (SQLiteTransaction& transaction, std::atomic<double>& progress) const;

private:
    juce::OwnedArray<SQLiteTable> tables;

    JUCE_DECLARE_NON_COPYABLE (LibrarySchema)
};

/*
 * Fills the instrument table from tab-separated taxonomy lines and keeps a catch-all family for
 * abbreviations those lines lack. The fill numbers families and names in the order they appear and
 * writes a row for each abbreviation. addMissingInstruments then compares the samples with these
 * rows and, if some abbreviation has none, rewrites the whole catch-all family so that its
 * numbering stays alphabetical.
 */
#include "library/schema/tables/DbTableInstrument.h"

#include "library/LibraryLimits.h"
#include "library/schema/tables/HandleUnknownInstrumentsPatch.h"
#include "library/schema/tables/InstrumentTaxonomy.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"

namespace
{
// Removes at most one quote from each end and trims afterwards, so spaces inside the quotes go
// too, but a quote that stands behind an outer space stays.
juce::String unquoteField (juce::String field)
{
    if (field.startsWithChar ('"'))
        field = field.substring (1);
    if (field.endsWithChar ('"'))
        field = field.dropLastCharacters (1);

    return field.trim();
}

// Copies the first column of all rows, so that the caller can change the table afterwards without
// a read still in progress on it.
juce::StringArray readColumn (SQLiteStatement& query)
{
    juce::StringArray values;
    auto& rows = query.executeQuery();
    while (rows.next())
        values.add (rows.getString (0));

    return values;
}
} // namespace

DbTableInstrument::DbTableInstrument()
    : SQLiteTable ("Instrument")
{
    addColumn ("id", integerColumn);
    addColumn ("abbr", textColumn, true);
    addColumn ("name", textColumn);
    addColumn ("nameSortNo", integerColumn);
    addColumn ("family", textColumn);
    addColumn ("familySortNo", integerColumn);
    addIndex ("family,name,abbr");

    // Every content reset after the first four is followed by putting the "Other" rows back.
    for (int i = 0; i < 4; ++i)
        addResetContentPatch();

    for (int i = 0; i < 5; ++i)
    {
        // The number passed is one past the patches already added, which is the position this
        // patch takes: with four present it gets 5.
        addPatch (std::make_unique<HandleUnknownInstrumentsPatch> (getNumPatches() + 1));
        addResetContentPatch();
    }

    addPatch (std::make_unique<HandleUnknownInstrumentsPatch> (getNumPatches() + 1));
}

void DbTableInstrument::fillInitialContent (SQLiteTransaction& transaction)
{
    SQLiteStatement insert (transaction, "INSERT INTO Instrument VALUES (NULL, ?, ?, ?, ?, ?)");

    juce::StringArray families;
    int familySortNo = 0;
    int nameSortNo = 0;
    juce::String lastName;

    for (const auto& line : buildInstrumentTaxonomy())
    {
        if (line.isEmpty())
            continue;

        // No quote characters are given, so quotes stay in the fields for unquoteField to strip. A
        // line with too few tabs yields empty strings for the absent fields.
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        const auto family = unquoteField (fields[0]);
        const auto instrumentName = unquoteField (fields[1]);
        const auto abbreviations = unquoteField (fields[2]);

        // The search is case-sensitive. A family's sort number is its position in this list plus
        // one, so a family that reappears later gets its first number back.
        const auto familyIndex = families.indexOf (family, false);
        if (familyIndex >= 0)
        {
            familySortNo = familyIndex + 1;
        }
        else
        {
            families.add (family);
            familySortNo = families.size();
            nameSortNo = 0;
        }

        // Consecutive lines with the same name share a number: Kick, Kick, Snare at the start of a
        // family, after a different name, get 1, 1, 2.
        if (instrumentName != lastName)
        {
            lastName = instrumentName;
            ++nameSortNo;
        }

        // Commas and dots both separate: "BD, KK.SN" gives three rows that differ only in id and
        // abbreviation.
        for (auto abbreviation : juce::StringArray::fromTokens (abbreviations, ",.", {}))
        {
            abbreviation = abbreviation.trim();
            if (abbreviation.isEmpty())
                continue;

            // SQLite rejects new bindings on a statement that has been stepped until it is reset.
            insert.reset();
            insert.bindString (1, abbreviation);
            insert.bindString (2, instrumentName);
            insert.bindInt (3, nameSortNo);
            insert.bindString (4, family);
            insert.bindInt (5, familySortNo);
            insert.executeInsert();
        }
    }
}

void addMissingInstruments (SQLiteTransaction& transaction, juce::int64 onlySoundbankId)
{
    juce::StringArray missing;
    {
        SQLiteStatement query (transaction, juce::String ("SELECT DISTINCT s.instrAbbr FROM Sample s"
                                                          " LEFT JOIN Instrument i ON (s.instrAbbr = i.abbr)"
                                                          " WHERE i.abbr IS NULL")
                                                + (onlySoundbankId != 0 ? " AND s.soundbankId=?" : ""));
        // The placeholder is in the SQL only when an id was given, so the binding depends on the
        // same condition.
        if (onlySoundbankId != 0)
            query.bindInt64 (1, onlySoundbankId);
        missing = readColumn (query);
    }

    // With nothing missing, the existing "Other" rows keep their ids and numbers.
    if (missing.isEmpty())
        return;

    {
        SQLiteStatement query (transaction, "SELECT DISTINCT i.abbr FROM Instrument i WHERE i.family = ?;");
        query.bindString (1, DbTableInstrument::otherFamily);
        // These must be read before the delete below removes them. They cannot repeat an entry of
        // missing, since each has an Instrument row and those have none.
        const auto others = readColumn (query);

        if (! others.isEmpty())
        {
            missing.addArray (others);

            SQLiteStatement remove (transaction, "DELETE FROM Instrument WHERE family = ?;");
            remove.bindString (1, DbTableInstrument::otherFamily);
            remove.execute();
        }
    }

    // Sorting the merged list gives new entries their place among the old: "B" and "D" with a
    // missing "c" become B, c, D, numbered 1, 2, 3.
    missing.sort (true);

    SQLiteStatement insert (transaction, "INSERT INTO Instrument VALUES (NULL, ?, ?, ?, ?, ?);");
    int nameSortNo = 0;

    for (const auto& abbreviation : missing)
    {
        insert.reset();
        insert.bindString (1, abbreviation);
        // The abbreviation doubles as the name, because the taxonomy offers none for it.
        insert.bindString (2, abbreviation);
        insert.bindInt (3, ++nameSortNo);
        insert.bindString (4, DbTableInstrument::otherFamily);
        insert.bindInt (5, LibraryLimits::otherFamilySortNumber);
        insert.executeInsert();
    }
}

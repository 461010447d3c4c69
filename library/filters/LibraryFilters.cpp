#include "library/filters/LibraryFilters.h"

#include "library/filters/AncestorFilteringItem.h"
#include "library/schema/tables/DbTableSampleNameIndex.h"
#include "library/sqlite/SQLiteResult.h"

#include <map>

namespace
{
/** " AND (" + the builder's WHERE text + ")", or nothing when it has none. */
juce::String andListingConditions (const SQLiteSelectBuilder& builder)
{
    return builder.getWhere().trim().isEmpty() ? juce::String() : " AND (" + builder.getWhere() + ")";
}
} // namespace

ColumnValueFilter::ColumnValueFilter (const char* columnTitle, const char* column, std::vector<Join> columnJoins,
                                      const char* order)
    : title (columnTitle), valueColumn (column), orderBy (order), joins (std::move (columnJoins))
{
}

void ColumnValueFilter::addValueColumns (SQLiteSelectBuilder& builder) const
{
    builder.setColumns (valueColumn + ",count(1)");

    // A unary plus keeps SQLite from grouping along an index of the column: walking 100,000
    // samples in index order and fetching each row costs more than reading the table and sorting
    // the few groups.
    builder.setGroupBy ("+" + valueColumn);

    for (const auto& join : joins)
    {
        if (join.left)
            builder.leftJoin (join.table, join.alias, join.condition);
        else
            builder.innerJoin (join.table, join.alias, join.condition);
    }

    if (orderBy.isNotEmpty())
        builder.setOrderBy (orderBy);
}

void ColumnValueFilter::forEachValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const
{
    // Grouping reads and sorts every sample the listing reads. A value can instead be listed once
    // one sample of it is found, by searching an index of "Sample" per value: with nothing chosen
    // above the column and nothing to test sample by sample, the value's first sample will do;
    // while a search's candidates are tested in place, the value's index entries are stepped over
    // until a candidate passes, and only candidates' rows are read. Otherwise, below a chosen value
    // or on the copy of the matches, a search for a value without samples could read far more
    // than the grouping does.
    if (builder.getWhere().trim().isNotEmpty() && ! testsCandidatesInPlace())
    {
        LibraryFilter::forEachValue (builder, useRow);
        return;
    }

    if (joins.empty() && valueColumn.startsWith ("s.") && builder.getOrderBy().isEmpty())
    {
        forEachSampleValue (builder, useRow);
        return;
    }

    SQLiteSelectBuilder ownJoins;
    bool innerJoinsOnly = ! joins.empty();
    for (const auto& join : joins)
    {
        ownJoins.innerJoin (join.table, join.alias, join.condition);
        innerJoinsOnly = innerJoinsOnly && ! join.left;
    }

    if (innerJoinsOnly && builder.getFrom() == "Sample s" && builder.getJoins() == ownJoins.getJoins()
        && builder.getOrderBy() == orderBy)
    {
        forEachJoinedValue (builder, useRow);
        return;
    }

    LibraryFilter::forEachValue (builder, useRow);
}

void ColumnValueFilter::forEachSampleValue (const SQLiteSelectBuilder& builder,
                                            const std::function<void (const SQLiteResult&)>& useRow) const
{
    // The values of a column of the sample are walked in the order of an index of "Sample",
    // which is the grouping's order, one search apart, NULL first when a sample has none. The
    // samples the column reads, "Sample" itself or the copy of the matching samples, are searched
    // for each: in "Sample" one search finds it; the copy, which has no index, is read until a
    // sample of the value comes, after a few rows for a value common among the matches and after
    // all of them for a value none of them has. The unary plus keeps SQLite from indexing the
    // whole copy for these few searches.
    //
    // While a search's candidates are tested in place, a value's index entries are stepped over
    // until a candidate passes. The index of the value and the folder type holds a value's samples
    // in the order they were imported, so that the passing ones, spread over every instrument and
    // folder, come soon; SQLite would rather take the index of the tempo band that holds the
    // search's columns, whose entries run by instrument, and step over every sample of an
    // instrument without a match. A listing that looks for one sample finds it by its id instead.
    const auto column = valueColumn.substring (2);
    const bool onSample = builder.getFrom() == "Sample s";
    const bool stepsCandidates = onSample && testsCandidatesInPlace()
                                 && ! builder.getWhere().contains (LibraryFilterContainsSample::conditionText);
    const auto probed = onSample ? valueColumn : "+" + valueColumn;
    const auto from = stepsCandidates ? "Sample s INDEXED BY idx_Sample_" + column + "_folderType" : builder.getFrom();
    juce::String sql;
    sql << "WITH RECURSIVE ascending(v) AS (SELECT min(" << column << ") FROM Sample UNION ALL SELECT (SELECT min("
        << column << ") FROM Sample WHERE " << column << ">ascending.v) FROM ascending WHERE ascending.v IS NOT NULL),"
        << " candidate(v) AS (SELECT NULL WHERE EXISTS (SELECT 1 FROM Sample WHERE " << column << " IS NULL)"
        << " UNION ALL SELECT v FROM ascending WHERE v IS NOT NULL)"
        << " SELECT candidate.v,1 FROM candidate WHERE EXISTS (SELECT 1 FROM " << from << builder.getJoins()
        << " WHERE " << probed << " IS candidate.v" << andListingConditions (builder) << ")";

    forEachRow (sql, builder, useRow);
}

void ColumnValueFilter::forEachJoinedValue (const SQLiteSelectBuilder& builder,
                                            const std::function<void (const SQLiteResult&)>& useRow) const
{
    // A value of a joined table (an instrument, a soundbank, a genre) is listed when the index
    // of "Sample" on the joining column finds one sample for one of its rows: the few rows of the
    // joined tables are grouped, in place of every sample of the library. Tested in the search,
    // the listing's conditions may name these tables, meaning the row searched for, and no other
    // joined table.
    juce::String sql;
    sql << "SELECT " << valueColumn << ",1 FROM " << joins.front().table << " " << joins.front().alias;
    for (size_t i = 1; i < joins.size(); ++i)
        sql << " INNER JOIN " << joins[i].table << " " << joins[i].alias << " ON " << joins[i].condition;

    sql << " WHERE EXISTS (SELECT 1 FROM Sample s WHERE " << joins.front().condition << andListingConditions (builder)
        << ") GROUP BY +" << valueColumn;
    if (orderBy.isNotEmpty())
        sql << " ORDER BY " << orderBy;

    forEachRow (sql, builder, useRow);
}

FilterValue ColumnValueFilter::getValueCondition (const SQLiteResult& row) const
{
    const auto value = row.getString (0);
    return { { valueColumn + "=?", { value } }, valueColumn + "=" + sqlQuote (value) };
}

LibraryFilterBpm::LibraryFilterBpm() : ColumnValueFilter ("BPM", "s.bpmGroup", {}) {}

LibraryFilterKey::LibraryFilterKey() : ColumnValueFilter ("Key", "s.key", {}) {}

LibraryFilterSoundbank::LibraryFilterSoundbank()
    : ColumnValueFilter ("Soundbanks", "sb.title", { { "Soundbank", "sb", "s.soundbankId=sb.id" } })
{
}

LibraryFilterInstrFamily::LibraryFilterInstrFamily()
    : ColumnValueFilter ("Instrument Families", "i.family", { { "Instrument", "i", "i.abbr=s.instrAbbr" } }, "i.familySortNo")
{
}

LibraryFilterInstrName::LibraryFilterInstrName()
    : ColumnValueFilter ("Instruments", "i.name", { { "Instrument", "i", "i.abbr=s.instrAbbr" } }, "i.nameSortNo")
{
}

LibraryFilterGenre::LibraryFilterGenre()
    : ColumnValueFilter ("Genres", "sg.name",
                         { { "Soundbank", "sb", "sb.id=s.soundbankId" },
                           { "SoundbankGenre", "sg", "sg.serialPrefix=sb.serialPrefix" } })
{
}

LibraryFilterTags::LibraryFilterTags()
    : ColumnValueFilter ("Tags", "st.tag", { { "SampleTag", "st", "s.id=st.sampleId", true } })
{
}

SQLiteCondition LibraryFilterTags::getStandingCondition() const
{
    return { "(SELECT 0 < COUNT(*) FROM SampleTag st2 WHERE st2.sampleId=s.id)", {} };
}

void LibraryFilterParentFolder::addValueColumns (SQLiteSelectBuilder& builder) const
{
    builder.setColumns ("DISTINCT sf.name,count(1),sf.id");
    builder.setGroupBy ("sf.id");
    builder.innerJoin ("SoundbankFolder", "sf", "sf.id=s.parentId");
    builder.setOrderBy ("sf.url");
}

FilterValue LibraryFilterParentFolder::getValueCondition (const SQLiteResult& row) const
{
    const auto id = row.getInt64 (2);
    return { { "sf.id=?", { id } }, "sf.id=" + juce::String (id) };
}

void LibraryFilterParentFolder::forEachValue (const SQLiteSelectBuilder& builder,
                                              const std::function<void (const SQLiteResult&)>& useRow) const
{
    // Grouping the candidates by folder reads the row of every one. Searched for folder by folder,
    // a folder's samples are stepped over in the index until a candidate passes: the rows of the
    // others are not read.
    SQLiteSelectBuilder ownJoin;
    addValueColumns (ownJoin);

    if (! testsCandidatesInPlace() || builder.getFrom() != "Sample s" || builder.getJoins() != ownJoin.getJoins())
    {
        LibraryFilter::forEachValue (builder, useRow);
        return;
    }

    juce::String sql;
    sql << "SELECT sf.name,1,sf.id FROM SoundbankFolder sf WHERE EXISTS (SELECT 1 FROM Sample s WHERE s.parentId=sf.id"
        << andListingConditions (builder) << ") ORDER BY sf.url";

    forEachRow (sql, builder, useRow);
}

void LibraryFilterFolder::getChildItems (VendrilLibraryItem::Array& children, VendrilLibraryItem* parent,
                                         SQLiteSelectBuilder& builder)
{
    const auto saved = builder.getWhereCondition();

    builder.setColumns ("sf.name,sf.id");
    builder.setFrom ("SoundbankFolder", "sf");
    builder.innerJoin ("SampleAncestor", "sa", "sa.folderId=sf.id");
    builder.innerJoin (getSampleTable(), "s", "sa.sampleId=s.id");
    builder.setGroupBy ("sf.name");

    if (parent != nullptr)
        builder.setWhere ("sf.parentId=?", { parent->getId() });
    else
        builder.setWhere ("sf.parentId IS NULL");

    builder.addCondition (saved);

    struct Folder
    {
        juce::String name;
        juce::int64 id;
    };

    std::vector<Folder> folders;
    forEachRow (builder, [&] (const SQLiteResult& row) { folders.push_back ({ row.getString (0), row.getInt64 (1) }); });

    if (folders.empty())
        return;

    // Which of the folders hold matching samples themselves.
    SQLiteSelectBuilder counts;
    counts.setColumns ("s.parentId,count(1)");
    counts.setFrom (getSampleTable(), "s");
    counts.setGroupBy ("s.parentId");

    std::vector<SQLiteValue> ids;
    for (const auto& folder : folders)
        ids.emplace_back (folder.id);

    counts.addCondition (sqlInList ("s.parentId", std::move (ids)));
    counts.addCondition (saved);

    std::map<juce::int64, juce::int64> ownSamples;
    forEachRow (counts, [&] (const SQLiteResult& row) { ownSamples[row.getInt64 (0)] = row.getInt64 (1); });

    for (const auto& folder : folders)
        children.add (new AncestorFilteringItem (folder.name, parent, *this, ownSamples[folder.id] > 0, saved, folder.id));
}

SQLiteCondition LibraryFilterConstrKit::getStandingCondition() const
{
    return { "s.folderType=?", { (juce::int64) (prodPacks ? 2 : 1) } };
}

SQLiteCondition LibraryFilterFavorites::getStandingCondition() const
{
    return { "s.rating>=?", { (juce::int64) minRating } };
}

SQLiteCondition LibraryFilterSampleType::getStandingCondition() const
{
    return { "s.sampleType=?", { (juce::int64) (mixes ? 1 : (singleShots ? 3 : 2)) } };
}

SQLiteCondition LibraryFilterContainsSample::getStandingCondition() const
{
    return { conditionText, { sampleId } };
}

juce::String LibraryFilterSearch::getPattern() const
{
    // The text matches as typed: the pattern characters of LIKE and the escape character itself
    // are escaped, so that "100%" finds "100%" and not every name that starts with "100".
    return "%" + searchText.replace ("\\", "\\\\").replace ("%", "\\%").replace ("_", "\\_") + "%";
}

SQLiteCondition LibraryFilterSearch::getStandingCondition() const
{
    const juce::String like ("LIKE ? ESCAPE '\\'");

    // Folders, instruments and tags are matched once each in a subquery rather than joined and
    // tested row by row: the listing then scans the samples alone, which a library of 100,000
    // samples needs to stay interactive.
    SQLiteCondition condition;
    condition.text << "(s.name " << like << " OR s.parentId IN (SELECT id FROM SoundbankFolder WHERE name " << like
                   << ") OR s.instrAbbr IN (SELECT abbr FROM Instrument WHERE name " << like << " OR family " << like
                   << ") OR s.id IN (SELECT sampleId FROM SampleTag WHERE tag " << like << "))";
    condition.values.assign (5, getPattern());
    return condition;
}

SQLiteCondition LibraryFilterSearch::getCandidateIds() const
{
    // A shorter text has no trigram to look up: every sample must be tested.
    if (searchText.length() < DbTableSampleNameIndex::minimumTextLength)
        return {};

    // A superset of the samples the standing condition keeps, each piece read from an index;
    // the LIKE of the standing condition then decides.
    const juce::String like ("LIKE ? ESCAPE '\\'");

    SQLiteCondition candidates;
    candidates.text << "SELECT rowid AS id FROM SampleNameIndex WHERE SampleNameIndex MATCH ?"
                    << " UNION ALL SELECT id FROM Sample WHERE parentId IN (SELECT id FROM SoundbankFolder WHERE name "
                    << like << ") UNION ALL SELECT id FROM Sample WHERE instrAbbr IN (SELECT abbr FROM Instrument WHERE name "
                    << like << " OR family " << like << ") UNION ALL SELECT sampleId FROM SampleTag WHERE tag " << like;
    candidates.values.push_back (DbTableSampleNameIndex::matchQuery (searchText));
    candidates.values.insert (candidates.values.end(), 4, getPattern());
    return candidates;
}

#pragma once

#include "library/filters/LibraryFilter.h"

#include <vector>

/** A browsable filter whose values are the texts of one column expression, grouped, each value
    restricting the listings below it to rows where the expression equals it. */
class ColumnValueFilter : public LibraryFilter
{
public:
    juce::String getTitle() const override { return title; }
    void addValueColumns (SQLiteSelectBuilder& builder) const override;
    FilterValue getValueCondition (const SQLiteResult& row) const override;

protected:
    struct Join
    {
        const char* table;
        const char* alias;
        const char* condition;
        bool left = false;
    };

    ColumnValueFilter (const char* title, const char* valueColumn, std::vector<Join> joins, const char* orderBy = "");

    /** With nothing chosen above the column and nothing to test sample by sample, or while a
        search's candidates are tested in place, each value is listed once one sample of it
        passes the listing's conditions: for a column of the sample by walking its values in an
        index of "Sample", for a column of joined tables, whose rows the listing's conditions may
        name but no other joined table's, by searching the index of "Sample" on the joining
        column for their rows. Otherwise the grouped listing runs. */
    void forEachValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const override;

private:
    void forEachSampleValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const;
    void forEachJoinedValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const;

    juce::String title, valueColumn, orderBy;
    std::vector<Join> joins;
};

/** Tempo bands ("120 - 130", "(N/A)"). */
class LibraryFilterBpm final : public ColumnValueFilter
{
public:
    LibraryFilterBpm();
};

/** The 25 key names. */
class LibraryFilterKey final : public ColumnValueFilter
{
public:
    LibraryFilterKey();
};

/** Soundbank titles. */
class LibraryFilterSoundbank final : public ColumnValueFilter
{
public:
    LibraryFilterSoundbank();
};

/** Instrument families, in the taxonomy's order. */
class LibraryFilterInstrFamily final : public ColumnValueFilter
{
public:
    LibraryFilterInstrFamily();
};

/** Instrument names, in the taxonomy's order; follows the families in a chain. */
class LibraryFilterInstrName final : public ColumnValueFilter
{
public:
    LibraryFilterInstrName();
};

/** The genres of the soundbanks' serial prefixes. */
class LibraryFilterGenre final : public ColumnValueFilter
{
public:
    LibraryFilterGenre();
};

/** Tags; while active, only tagged samples are listed. */
class LibraryFilterTags final : public ColumnValueFilter
{
public:
    LibraryFilterTags();
    SQLiteCondition getStandingCondition() const override;
};

/** The folders that directly hold the listed samples, in URL order. The value is the folder's
    id. */
class LibraryFilterParentFolder final : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Parent Folders"; }
    void addValueColumns (SQLiteSelectBuilder& builder) const override;
    FilterValue getValueCondition (const SQLiteResult& row) const override;

protected:
    /** While a search's candidates are tested in place and the listing's conditions name no
        table but "Sample", each folder is listed once one sample of it passes them, searched for
        in the index of "Sample" on the parent folder. Otherwise the grouped listing runs. */
    void forEachValue (const SQLiteSelectBuilder& builder, const std::function<void (const SQLiteResult&)>& useRow) const override;
};

/** The soundbank folder tree, restricted to folders that hold samples matching the standing
    conditions at any depth. A folder that holds matching samples itself lists those samples
    only. */
class LibraryFilterFolder final : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Library Content"; }
    void getChildItems (VendrilLibraryItem::Array& children, VendrilLibraryItem* parent,
                        SQLiteSelectBuilder& builder) override;
};

/** A filter that only restricts the chain. */
class StandingLibraryFilter : public LibraryFilter
{
public:
    bool isBrowsable() const override { return false; }
};

/** Construction kits (folder type 1) or production packs (folder type 2). */
class LibraryFilterConstrKit final : public StandingLibraryFilter
{
public:
    void setProdPacks (bool shouldListProdPacks) noexcept { prodPacks = shouldListProdPacks; }
    SQLiteCondition getStandingCondition() const override;

private:
    bool prodPacks = false;
};

/** Samples rated at least minRating stars. */
class LibraryFilterFavorites final : public StandingLibraryFilter
{
public:
    void setMinRating (int rating) noexcept { minRating = rating; }
    SQLiteCondition getStandingCondition() const override;

private:
    int minRating = 0;
};

/** Mixes, single shots, or (neither flag set) loops. */
class LibraryFilterSampleType final : public StandingLibraryFilter
{
public:
    void setTypes (bool shouldListMixes, bool shouldListSingleShots) noexcept
    {
        mixes = shouldListMixes;
        singleShots = shouldListSingleShots;
    }

    SQLiteCondition getStandingCondition() const override;

private:
    bool mixes = false, singleShots = false;
};

/** One sample by its database id; restricts the listings that find the column path of a sample. */
class LibraryFilterContainsSample final : public StandingLibraryFilter
{
public:
    void setSampleId (juce::int64 id) noexcept { sampleId = id; }
    SQLiteCondition getStandingCondition() const override;

    /** The text of the condition, by which a listing can tell that it looks for one sample. */
    static constexpr const char* conditionText = "s.id=?";

private:
    juce::int64 sampleId = 0;
};

/** Samples whose name, folder name, instrument name or family, or one of whose tags contains the
    text as typed: "%", "_" and "\" in it match only themselves.

    A text of three characters or more is first looked up in the sample name index
    ("SampleNameIndex"), which narrows the samples to test to the few that may contain it; the
    test itself is the same LIKE either way, so the index never changes which samples match. */
class LibraryFilterSearch final : public StandingLibraryFilter
{
public:
    void setSearchText (const juce::String& text) { searchText = text; }
    SQLiteCondition getStandingCondition() const override;

    /** For a text of three characters or more: the samples whose name the index offers, and
        those of matching folders, instruments and tags. */
    SQLiteCondition getCandidateIds() const override;

private:
    juce::String getPattern() const;

    juce::String searchText;
};

#pragma once

#include "library/filters/LibraryFilterOptions.h"
#include "library/filters/LibraryFilters.h"

/** The library's fourteen filters and the chain that the active filter options link them into:
    standing filters first (the last switched on in front), then the browsable filters in the
    order they were switched on (instrument names right after instrument families), then the
    closing column. The filters' listings run on a browsing connection to the database. Used on
    the message thread. */
class LibraryFilterChain
{
public:
    /** Browses the database; its connection opens when the first listing runs. */
    explicit LibraryFilterChain (const SQLiteDatabase& database = SQLiteDatabase());

    /** The filters of one chain, linked in order, and how many of them are standing filters. */
    struct Chain
    {
        std::vector<LibraryFilter*> filters;
        int numStanding = 0;

        LibraryFilter* first() const noexcept { return filters.empty() ? nullptr : filters.front(); }
    };

    /** The filter for an option name, given the option's current value; null for a name without
        a filter (an empty search text among them). */
    LibraryFilter* getFilterByName (LibraryFilterOptions& options, const juce::String& name);

    /** Builds and links the chain for the active names. */
    Chain build (LibraryFilterOptions& options, const juce::StringArray& names);

    /** Prepares the listings of the chain and returns the condition that restricts them to the
        samples that pass its standing conditions and the given restriction. With standing
        conditions those samples are found now on the browsing connection, which copies them or
        keeps a search's candidates to test in place (BrowsingConnection::storeMatches);
        without, the listings read every sample under the restriction. */
    SQLiteCondition restrictListings (const Chain& chain, const SQLiteCondition& restriction);

    /** The chain's column titles, in chain order. */
    static juce::StringArray getTitles (const Chain& chain);

    LibraryFilterContainsSample& getContainsSample() noexcept { return containsSample; }

private:
    BrowsingConnection connection;

    LibraryFilterBpm bpm;
    LibraryFilterKey key;
    LibraryFilterSoundbank soundbank;
    LibraryFilterParentFolder parentFolder;
    LibraryFilterInstrFamily instrFamily;
    LibraryFilterInstrName instrName;
    LibraryFilterConstrKit constrKit;
    LibraryFilterGenre genre;
    LibraryFilterFolder folder;
    LibraryFilterFavorites favorites;
    LibraryFilterTags tags;
    LibraryFilterSampleType sampleType;
    LibraryFilterContainsSample containsSample;
    LibraryFilterSearch search;
};

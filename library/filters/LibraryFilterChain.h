#pragma once

#include "library/filters/LibraryFilterOptions.h"
#include "library/filters/LibraryFilters.h"

/** The library's fourteen filters and the chain that the active filter options link them into:
    standing filters first (the last switched on in front), then the browsable filters in the
    order they were switched on (instrument names right after instrument families), then the
    closing column. Used on the message thread. */
class LibraryFilterChain
{
public:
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

    /** The chain's column titles, in chain order. */
    static juce::StringArray getTitles (const Chain& chain);

    LibraryFilterContainsSample& getContainsSample() noexcept { return containsSample; }

private:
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

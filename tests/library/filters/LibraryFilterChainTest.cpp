/*
 * Tests how active filter names become a linked chain of filter objects, without opening a
 * library. Each case sets options, builds the chain and compares the kinds of its filters, their
 * links in both directions and the column titles. A separate test checks the values that option
 * choices turn into in the filters' conditions.
 */
#include "library/filters/LibraryFilterChain.h"

#include "tests/library/support/FilterTestSupport.h"

#include <gtest/gtest.h>

namespace
{
template <typename Filter>
bool isA (const LibraryFilter* filter)
{
    return dynamic_cast<const Filter*> (filter) != nullptr;
}

// Turns a filter into a short name, so that a failed comparison prints readable chains. The first
// matching row wins, and a null pointer or a class without a row gives a question mark, so a new
// filter class needs a row here.
juce::String kindOf (const LibraryFilter* filter)
{
    const std::pair<const char*, bool (*) (const LibraryFilter*)> kinds[] = {
        { "Bpm", isA<LibraryFilterBpm> },
        { "Key", isA<LibraryFilterKey> },
        { "Soundbank", isA<LibraryFilterSoundbank> },
        { "ParentFolder", isA<LibraryFilterParentFolder> },
        { "InstrFamily", isA<LibraryFilterInstrFamily> },
        { "InstrName", isA<LibraryFilterInstrName> },
        { "ConstrKit", isA<LibraryFilterConstrKit> },
        { "Genre", isA<LibraryFilterGenre> },
        { "Folder", isA<LibraryFilterFolder> },
        { "Favorites", isA<LibraryFilterFavorites> },
        { "Tags", isA<LibraryFilterTags> },
        { "SampleType", isA<LibraryFilterSampleType> },
        { "Search", isA<LibraryFilterSearch> },
    };

    for (const auto& [name, matches] : kinds)
        if (matches (filter))
            return name;

    return "?";
}

struct ChainCase
{
    juce::StringArray activations; // "name" or "name:choice", after the search text was set
    const char* searchText;
    juce::StringArray expectedChain;
    juce::StringArray expectedTitles;
};

// Column filters keep the order of activation, as the two cases with Key and Instrument show,
// while standing filters come first in an order of their own: Favorites precedes ConstrKit
// although it was activated second. Instrument contributes two filters. Standing filters without a
// column add no title.
const ChainCase chainCases[] = {
    { { "BPM" }, "", { "Bpm", "ParentFolder" }, { "BPM", "Parent Folders" } },
    { { "Favorites:2" }, "", { "Favorites", "Folder" }, { "Library Content" } },
    { { "Instrument", "Key" }, "", { "InstrFamily", "InstrName", "Key" }, { "Instrument Families", "Instruments", "Key" } },
    { { "Key", "Instrument" }, "", { "Key", "InstrFamily", "InstrName" }, { "Key", "Instrument Families", "Instruments" } },
    { { "Search" }, "   ", { "ParentFolder" }, { "Parent Folders" } },
    { {}, "kick", { "Search", "ParentFolder" }, { "Parent Folders" } },
    { { "Folder Type:1", "Favorites:0" }, "", { "Favorites", "ConstrKit", "Folder" }, { "Library Content" } },
    { { "Sample Type:0", "Genre", "Tags", "Soundbank" }, "", { "SampleType", "Genre", "Tags", "Soundbank", "ParentFolder" }, { "Genres", "Tags", "Soundbanks", "Parent Folders" } },
};

class Chain : public ::testing::TestWithParam<ChainCase>
{
};

TEST_P (Chain, OrdersAndLinksTheFiltersOfTheActiveNames)
{
    const auto& c = GetParam();
    LibraryFilterOptions::Ptr options = new LibraryFilterOptions();
    options->getParameter ("Search")->getValue()->setFromString (c.searchText);
    // The option trims the text, so three spaces do not activate Search by themselves; that case
    // activates it by name afterwards.
    ASSERT_TRUE (vendril::test::pumpMessagesUntil (
        [&] { return options->isFilterActive ("Search") == juce::String (c.searchText).trim().isNotEmpty(); }));
    // An entry without a colon yields an empty choice, which reads as 0, so BPM means the same as
    // BPM:0.
    for (const auto& entry : c.activations)
        options->setFilter (entry.upToFirstOccurrenceOf (":", false, false),
                            entry.fromFirstOccurrenceOf (":", false, false).getIntValue());

    LibraryFilterChain filters;
    const auto chain = filters.build (*options, options->getActiveFilterNames());

    juce::StringArray kinds;
    for (size_t i = 0; i < chain.filters.size(); ++i)
    {
        kinds.add (kindOf (chain.filters[i]));
        EXPECT_EQ (chain.filters[i]->getPrevious(), i == 0 ? nullptr : chain.filters[i - 1]);
        EXPECT_EQ (chain.filters[i]->getNext(), i + 1 == chain.filters.size() ? nullptr : chain.filters[i + 1]);
    }

    EXPECT_EQ (kinds, c.expectedChain);
    EXPECT_EQ (LibraryFilterChain::getTitles (chain), c.expectedTitles);
}

INSTANTIATE_TEST_SUITE_P (Cases, Chain, ::testing::ValuesIn (chainCases));

TEST (ChainSettings, OptionValuesBecomeTheStandingConditionsValues)
{
    LibraryFilterOptions::Ptr options = new LibraryFilterOptions();
    LibraryFilterChain filters;

    // The same chain object serves all calls, so each lookup has to take over the current option
    // instead of a value from an earlier one. Reading the value throws if the condition has none
    // or holds another type.
    const auto valueOf = [&] (const char* name, int choice) {
        options->setFilter (name, choice);
        return std::get<juce::int64> (filters.getFilterByName (*options, name)->getStandingCondition().values.at (0));
    };

    // The stored values start at 1 and the choices at 0, so choice 2 becomes 3.
    EXPECT_EQ (valueOf ("Favorites", 2), 3);
    EXPECT_EQ (valueOf ("Folder Type", 0), 1);
    EXPECT_EQ (valueOf ("Folder Type", 1), 2);
    EXPECT_EQ (valueOf ("Sample Type", 0), 1);
    EXPECT_EQ (valueOf ("Sample Type", 1), 2);
    EXPECT_EQ (valueOf ("Sample Type", 2), 3);
    EXPECT_EQ (filters.getFilterByName (*options, "Show All"), nullptr);
}
} // namespace

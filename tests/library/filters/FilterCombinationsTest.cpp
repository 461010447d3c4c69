#include "library/filters/LibraryFilterChain.h"
#include "tests/library/support/FilterTestSupport.h"

namespace
{
using vendril::test::FilterFixture;

/** Every item below the items, depth first, one line each: its depth, name and URL, whether its
    children are samples, and for a sample its database id. Opens every column. The samples of one
    column are listed sorted: their order is that of their folders, which holds several of them. */
void describeTree (VendrilLibraryItem::Array& items, int depth, juce::StringArray& lines)
{
    juce::StringArray samples;
    for (auto* item : items)
    {
        auto line = juce::String::repeatedString ("  ", depth) + item->getName() + " <" + item->getUrl() + ">";
        if (item->isLeaf())
        {
            samples.add (line + " #" + juce::String (item->getId()));
            continue;
        }

        lines.add (line + (item->containsSamples() ? " samples" : ""));
        describeTree (item->getChildren(), depth + 1, lines);
    }

    samples.sort (false);
    lines.addArray (samples);
}

juce::StringArray describeTree (VendrilLibraryItem::Array& items)
{
    juce::StringArray lines;
    describeTree (items, 0, lines);
    return lines;
}

struct Combination
{
    const char* searchText;
    juce::StringArray activations; // "name" or "name:choice", switched on after the search text
};

// The fixture holds 21 samples: a search with two candidates or more is tested in place, one with
// a single candidate ("Gtr") is copied (LibraryLimits::samplesPerCopiedCandidate).
const Combination combinations[] = {
    { "", { "BPM" } },
    { "", { "Key", "Instrument" } },
    { "", { "Instrument", "Key" } },
    { "", { "Genre", "Soundbank" } },
    { "", { "Tags" } },
    { "", { "BPM", "Tags" } },
    { "", { "Tags", "Favorites:0" } },
    { "", { "Favorites:2" } },
    { "", { "Sample Type:1", "Folder Type:1" } },
    { "", { "Sample Type:1", "BPM", "Key" } },
    { "", { "Soundbank", "BPM" } },
    { "", { "Soundbank", "Favorites:0", "Instrument" } },
    { "syn", { "BPM" } },
    { "syn", { "Instrument" } },
    { "SYN", { "Key", "Soundbank" } },
    { "oo", { "Key" } },
    { "loops", {} },
    { "dark", { "Soundbank" } },
    { "drm", { "Favorites:0", "Genre" } },
    { "100", { "Sample Type:1", "Instrument", "BPM" } },
    { "a_1", { "Folder Type:1", "Tags" } },
    { "drm", { "BPM", "Instrument" } },
    { "a_1", { "Soundbank", "Instrument" } },
    { "Gtr", { "BPM" } },
};

class FilterCombinations : public FilterFixture, public ::testing::WithParamInterface<Combination>
{
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        rate ("kick.wav", 3);
        rate ("05syn100_a_1.wav", 4);
        rate ("03bse100_a_1.wav", 5);
        rate ("01drm120_1.wav", 1);
        tag ("05syn100_a_1.wav", { "dark", "warm", "wide" });
        tag ("kick.wav", { "dark" });
        tag ("02syn120_a_1.wav", { "warm" });

        // A sample without tempo band and key, as a file written elsewhere may hold one.
        ASSERT_TRUE (db->run ("UPDATE Sample SET bpmGroup=NULL, key=NULL WHERE name='kick.wav'"));
    }

    /** The tree that the chain of the active filters lists when every listing groups the samples
        of "Sample" that pass the standing conditions, with nothing found beforehand: the listings
        as the filters define them, on a chain and connection of its own. A condition that every
        sample meets keeps each listing a grouped one. */
    juce::StringArray describeReferenceTree()
    {
        auto& options = library->getFilterOptions();
        LibraryFilterChain reference (library->getDatabase());
        const auto chain = reference.build (options, options.getActiveFilterNames());

        SQLiteSelectBuilder builder;
        builder.setWhere ("1");
        for (const auto* filter : chain.filters)
            builder.addCondition (filter->getStandingCondition());

        VendrilLibraryItem::Array items;
        chain.first()->getChildItems (items, nullptr, builder);
        return describeTree (items);
    }
};

TEST_P (FilterCombinations, ListTheSameTreeAsTheStandingConditionsTestedOnEverySample)
{
    const auto& combination = GetParam();
    searchFor (combination.searchText);
    activate (combination.activations);

    const auto listed = describeTree (top());
    EXPECT_GT (listed.size(), 1) << "a combination that lists nothing compares nothing";
    EXPECT_EQ (listed, describeReferenceTree());

    // A second rebuild lists the same again.
    library->rebuildTopItems();
    EXPECT_EQ (describeTree (top()), listed);
}

INSTANTIATE_TEST_SUITE_P (Cases, FilterCombinations, ::testing::ValuesIn (combinations));
} // namespace

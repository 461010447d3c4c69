/*
 * Checks tag and rating writes on two samples of an imported standard bank. Starting tags are
 * inserted and results read back with plain SQL on db, so the calls on library are judged by the
 * rows they leave and not by each other. setTags replaces the tags when it gets one id and only
 * adds when it gets several. The last test makes SQLite triggers refuse writes to show that a
 * write over several rows applies whole or not at all.
 */
#include "tests/library/support/LibraryFixture.h"

namespace
{
using vendril::test::LibraryFixture;

const juce::String kickFile ("kick.wav"), synFile ("05syn100_a_1.wav");

class SampleTags : public LibraryFixture
{
protected:
    // A failed import is fatal here, so gtest skips the test body and idOf is never asked about
    // samples that were not imported.
    void SetUp() override { ASSERT_EQ (add (vendril::test::makeStandardTestBank()), ""); }

    juce::int64 idOf (const juce::String& name) const
    {
        return db->queryInt ("SELECT id FROM Sample WHERE name=" + sqlQuote (name));
    }

    juce::StringArray tagsOf (const juce::String& name) const
    {
        auto tags = db->queryStrings ("SELECT tag FROM SampleTag WHERE sampleId=" + juce::String (idOf (name)));
        // SELECT without ORDER BY promises no row order. The sort is case-sensitive, so expected
        // lists must put upper case before lower.
        tags.sort (false);
        return tags;
    }

    void store (const juce::String& name, const juce::StringArray& tags) const
    {
        for (const auto& tag : tags)
            ASSERT_TRUE (db->run ("INSERT INTO SampleTag VALUES (null, " + juce::String (idOf (name)) + ", " + sqlQuote (tag) + ")"));
    }
};

struct TagCase
{
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    juce::StringArray kickBefore, synBefore;
    juce::StringArray samples;
    const char* text;
    juce::StringArray kickAfter, synAfter; // sorted
};

// For example, "keep new" on a kick tagged keep and old drops old, since one id means replace.
// With both samples, "new, old" leaves old on the kick once and gives the other sample both.
const TagCase tagCases[] = {
    { "OneSampleGetsExactlyTheTags", { "keep", "old" }, { "other" }, { kickFile }, "keep new", { "keep", "new" }, { "other" } },
    { "SeveralSamplesOnlyGainTags", { "old" }, {}, { kickFile, synFile }, "new, old", { "new", "old" }, { "new", "old" } },
    { "AQuotedStretchIsOneTag", {}, {}, { kickFile }, "\"deep house\";dark 'warm pad'", { "dark", "deep house", "warm pad" }, {} },
    { "EmptyTextClearsOneSample", { "a", "b" }, { "c" }, { kickFile }, " ,; ", {}, { "c" } },
    { "ARepeatedTagIsStoredOnce", {}, {}, { kickFile }, "a a,a", { "a" }, {} },
    { "CaseCounts", { "Dark" }, {}, { kickFile }, "dark", { "dark" }, {} },
};

class TagTable : public SampleTags, public ::testing::WithParamInterface<TagCase>
{
};

TEST_P (TagTable, SetTagsReplacesForOneAndAddsForSeveral)
{
    const auto& c = GetParam();
    store (kickFile, c.kickBefore);
    store (synFile, c.synBefore);

    juce::Array<juce::int64> ids;
    for (const auto& name : c.samples)
        ids.add (idOf (name));

    EXPECT_EQ (library->setTags (ids, c.text), "");
    EXPECT_EQ (tagsOf (kickFile), c.kickAfter);
    // Checked even when only the kick was passed, to show that a sample outside ids keeps its
    // tags.
    EXPECT_EQ (tagsOf (synFile), c.synAfter);
}

INSTANTIATE_TEST_SUITE_P (Cases, TagTable, ::testing::ValuesIn (tagCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (SampleTags, GetTagsQuotesWhatWouldSplitAndReadsBackTheSame)
{
    ASSERT_EQ (library->setTags ({ idOf (kickFile) }, "\"deep house\" \"a;b\" plain 'x,y'"), "");
    const auto text = library->getTags (idOf (kickFile));
    // Tags come back in alphabetical order, not input order. Only those holding a space, comma or
    // semicolon are quoted, always with double quotes, so 'x,y' returns as "x,y".
    EXPECT_EQ (text, "\"a;b\", \"deep house\", plain, \"x,y\"");

    ASSERT_EQ (library->setTags ({ idOf (synFile) }, text), "");
    EXPECT_EQ (library->getTags (idOf (synFile)), text);
    EXPECT_EQ (library->getTags (idOf ("01mix120_a_1.wav")), "");
}

TEST_F (SampleTags, RatingsRoundTripAndAnUnknownSampleHasNone)
{
    for (int rating = 0; rating <= 5; ++rating)
    {
        // Unlike tags, a rating overwrites the old value on every sample passed, however many
        // there are.
        ASSERT_EQ (library->setRating ({ idOf (kickFile), idOf (synFile) }, rating), "");
        EXPECT_EQ (library->getRating (idOf (kickFile)), rating);
        EXPECT_EQ (library->getRating (idOf (synFile)), rating);
    }

    EXPECT_EQ (library->getRating (987654), 0);
}

TEST_F (SampleTags, AFailingWriteChangesNothingAndSaysWhy)
{
    store (kickFile, { "old" });
    ASSERT_EQ (library->setRating ({ idOf (kickFile), idOf (synFile) }, 2), "");
    // Created only after store, whose insert it would refuse as well.
    ASSERT_TRUE (db->run ("CREATE TRIGGER noNewTags BEFORE INSERT ON SampleTag BEGIN SELECT RAISE(ABORT, 'tag refused'); END;"));
    // Limited to the second sample, so the update of the first goes through and has to be undone.
    // It must follow the setRating call above, which would otherwise fail.
    ASSERT_TRUE (db->run ("CREATE TRIGGER noRating BEFORE UPDATE OF rating ON Sample WHEN new.id=" + juce::String (idOf (synFile))
                          + " BEGIN SELECT RAISE(ABORT, 'rating refused'); END;"));

    // The old tag is deleted before the new one fails; the deletion is rolled back too.
    const auto tagError = library->setTags ({ idOf (kickFile) }, "new");
    EXPECT_TRUE (tagError.contains ("tag refused")) << tagError;
    EXPECT_EQ (tagsOf (kickFile), juce::StringArray ("old"));

    // The first sample is rated before the second fails.
    const auto ratingError = library->setRating ({ idOf (kickFile), idOf (synFile) }, 5);
    EXPECT_TRUE (ratingError.contains ("rating refused")) << ratingError;
    EXPECT_EQ (library->getRating (idOf (kickFile)), 2);
    EXPECT_EQ (library->getRating (idOf (synFile)), 2);
}
} // namespace

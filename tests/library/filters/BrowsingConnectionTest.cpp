/*
 * Checks the two ways storeMatches can prepare a search for the listings. With many candidates the
 * listings read Sample itself under the returned condition; with few, or with no candidate
 * condition, the matches are copied into a temporary table. Each test calls storeMatches first and
 * then lists through getSampleTable, because the table and the returned condition belong together.
 * Both ways must list the same ids for the same search.
 */
#include "library/filters/BrowsingConnection.h"
#include "library/LibraryLimits.h"
#include "library/schema/DatabaseSchemaUpdate.h"
#include "library/sqlite/SQLiteResult.h"
#include "tests/library/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::TestDatabase;

/** A library of 64 samples, every other one rated; the ids from 1 to a bound are the candidates
    of a search. */
class BrowsingConnectionMatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const LibrarySchema schema;
        ASSERT_EQ (updateDatabaseSchema (schema, db.get()), "");
        // The recursive query counts from 1 to 64 and rates each sample i % 2, so odd ids get 1
        // and even ids 0.
        ASSERT_TRUE (db.run ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + juce::String (numSamples)
                             + ") INSERT INTO Sample (id, name, rating) SELECT i, 'sample ' || i, i % 2 FROM n"));
    }

    /** The ids of the samples that the listings read under the condition, ascending. */
    juce::StringArray listedIds (const SQLiteCondition& condition)
    {
        SQLiteSelectBuilder builder;
        builder.setColumns ("s.id");
        // The table is asked for at each call, since it depends on the latest storeMatches. The
        // alias s is needed because the rated condition names its column s.rating.
        builder.setFrom (connection.getSampleTable(), "s");
        builder.setWhere (condition.text, condition.values);
        builder.setOrderBy ("s.id");

        juce::StringArray ids;
        connection.forEachRow (builder, [&] (const SQLiteResult& row) { ids.add (row.getString (0)); });
        return ids;
    }

    /** The rated samples among the first ones, ascending. */
    static juce::StringArray ratedUpTo (int lastId)
    {
        juce::StringArray ids;
        // Steps over the odd ids, the ones SetUp rated 1: a bound of 8 gives 1, 3, 5, 7.
        for (int id = 1; id <= lastId; id += 2)
            ids.add (juce::String (id));

        return ids;
    }

    // Ids run from 1 without gaps, so lastId is also the number of candidates.
    static SQLiteCondition candidatesUpTo (int lastId) { return { "SELECT id FROM Sample WHERE id<=?", { (juce::int64) lastId } }; }

    static constexpr int numSamples = 64;
    const SQLiteCondition rated { "s.rating>=?", { (juce::int64) 1 } };

    TestDatabase db;
    // Must stay below db: members are built in order of declaration and destroyed in reverse, so
    // the database exists for as long as the connection does.
    BrowsingConnection connection { db.get() };
};

TEST_F (BrowsingConnectionMatches, ManyCandidatesAreTestedInPlace)
{
    // The smallest count tested in place. The next test uses one candidate fewer, so together they
    // pin the switch to this exact number.
    const auto fewestInPlace = numSamples / LibraryLimits::samplesPerCopiedCandidate;
    const auto listing = connection.storeMatches (rated, candidatesUpTo (fewestInPlace));

    EXPECT_TRUE (connection.testsCandidatesInPlace());
    EXPECT_STREQ (connection.getSampleTable(), "Sample");
    EXPECT_EQ (listedIds (listing), ratedUpTo (fewestInPlace));
}

TEST_F (BrowsingConnectionMatches, FewCandidatesAreCopied)
{
    const auto mostCopied = numSamples / LibraryLimits::samplesPerCopiedCandidate - 1;
    const auto listing = connection.storeMatches (rated, candidatesUpTo (mostCopied));

    EXPECT_FALSE (connection.testsCandidatesInPlace());
    EXPECT_STREQ (connection.getSampleTable(), "temp.FilteredSample");
    // The copy already holds nothing but matches, so the listing needs no further condition.
    EXPECT_TRUE (listing.isEmpty()) << listing.text;
    EXPECT_EQ (listedIds (listing), ratedUpTo (mostCopied));
}

TEST_F (BrowsingConnectionMatches, WithoutCandidatesEveryMatchIsCopied)
{
    // An empty candidate condition means no restriction, not an empty result: all 32 rated samples
    // are listed.
    const auto listing = connection.storeMatches (rated, {});

    EXPECT_FALSE (connection.testsCandidatesInPlace());
    EXPECT_EQ (listedIds (listing), ratedUpTo (numSamples));
}

TEST_F (BrowsingConnectionMatches, AWriteOfAnotherConnectionIsFoundByTheNextRebuild)
{
    const auto candidates = candidatesUpTo (numSamples / 2);
    connection.storeMatches (rated, candidates);
    // Makes sure the rebuild below starts from candidates tested in place; with copied ones this
    // test would cover something else.
    ASSERT_TRUE (connection.testsCandidatesInPlace());

    ASSERT_TRUE (db.run ("UPDATE Sample SET rating=1 WHERE id=2"));
    auto expected = ratedUpTo (numSamples / 2);
    // Sample 2 was unrated until the update, so it now belongs at index 1, between 1 and 3.
    expected.insert (1, "2");
    EXPECT_EQ (listedIds (connection.storeMatches (rated, candidates)), expected);

    // Other candidates replace the ones kept.
    EXPECT_EQ (listedIds (connection.storeMatches (rated, candidatesUpTo (numSamples / 4))), juce::StringArray ({ "1", "2", "3", "5", "7", "9", "11", "13", "15" }));
}

} // namespace

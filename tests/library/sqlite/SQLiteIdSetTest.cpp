/*
 * Checks SQLiteIdSet on its own and as an SQL function. The table tests compare the ids a set
 * holds after assign() with those given, over close, extreme, single and no ids. The fixture
 * registers the set as inSet() on a connection to a table of 200 ids, and its tests then change
 * the set and query again, or try to reach the function through a view.
 */
#include "library/sqlite/SQLiteIdSet.h"
#include "library/sqlite/SQLiteStatement.h"
#include "tests/library/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using vendril::test::TestDatabase;

constexpr auto lowestId = std::numeric_limits<juce::int64>::min();
constexpr auto highestId = std::numeric_limits<juce::int64>::max();

struct IdSetCase
{
    const char* description;
    std::vector<juce::int64> given;
    // The given ids sorted and without repeats; their number is also the expected size.
    std::vector<juce::int64> held;
    // Includes ids exactly 64 away from a held one, such as 134 beside 70, which would seem
    // present if a bit's position were taken without its word.
    std::vector<juce::int64> absent;
};

// GoogleTest finds this by argument-dependent lookup and prints the description in a failure, so
// it has to stay in the namespace of IdSetCase.
void PrintTo (const IdSetCase& idSetCase, std::ostream* out)
{
    *out << idSetCase.description;
}

// Ids close together are kept as bits over their range, ids spread wide sorted: both answer alike.
const IdSetCase idSetCases[] = {
    { "close together, unsorted, some twice", { 70, 3, 64, 5, 3, 7, 5 }, { 3, 5, 7, 64, 70 }, { 2, 4, 6, 8, 63, 65, 71, 134, -1, lowestId } },
    { "at the ends of the 64-bit range", { highestId, lowestId, 0, -5 }, { lowestId, -5, 0, highestId }, { lowestId + 1, -6, -4, 1, highestId - 1, 64 } },
    { "one id", { 42 }, { 42 }, { 41, 43, 42 + 64, 42 - 64 } },
    { "none", {}, {}, { 0, 1, lowestId, highestId } },
};

class IdSet : public ::testing::TestWithParam<IdSetCase>
{
};

TEST_P (IdSet, HoldsEachGivenIdOnceAndNoOther)
{
    const auto& idSetCase = GetParam();
    SQLiteIdSet set;
    set.assign (idSetCase.given);

    EXPECT_EQ (set.size(), idSetCase.held.size());
    for (const auto id : idSetCase.held)
        EXPECT_TRUE (set.contains (id)) << id;

    for (const auto id : idSetCase.absent)
        EXPECT_FALSE (set.contains (id)) << id;
}

INSTANTIATE_TEST_SUITE_P (Cases, IdSet, ::testing::ValuesIn (idSetCases));

class IdSetFunction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (db.run ("CREATE TABLE t(id INTEGER PRIMARY KEY)"));
        // Fills the table with the ids 1 to 200.
        ASSERT_TRUE (db.run ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) INSERT INTO t SELECT i FROM n"));
        ASSERT_TRUE (set.registerFunction (connection, "inSet"));
    }

    juce::StringArray select (const juce::String& sql)
    {
        SQLiteStatement query (connection, sql);
        return vendril::test::columnStrings (query);
    }

    TestDatabase db;
    SQLiteIdSet set;
    // Members are destroyed in reverse order, so the connection goes before the set its function
    // reads and before the database it was made from.
    SQLiteConnection connection { db.get() };
};

TEST_F (IdSetFunction, QueriesOnTheConnectionKeepTheRowsOfTheIdsHeldNow)
{
    const juce::String sql ("SELECT id FROM t WHERE inSet(id) ORDER BY id");

    // 1000 is in the set but not in the table, so it must not appear in the result.
    set.assign ({ 199, 3, 64, 65, 1000 });
    EXPECT_EQ (select (sql), juce::StringArray ({ "3", "64", "65", "199" }));

    // The set is changed without registering the function again.
    set.assign ({ 1 });
    EXPECT_EQ (select (sql), juce::StringArray ({ "1" })) << "the function reads the set as it is";
    EXPECT_FALSE (connection.hasErrors()) << connection.getErrorText();
}

TEST_F (IdSetFunction, NoViewOfTheFileCanCallIt)
{
    // Creating the view succeeds; SQLite refuses the function only when the view is read. As the
    // set holds 1, an allowed call would return a row.
    ASSERT_TRUE (db.run ("CREATE VIEW v AS SELECT id FROM t WHERE inSet(id)"));
    set.assign ({ 1 });

    EXPECT_TRUE (select ("SELECT id FROM v").isEmpty());
    EXPECT_TRUE (connection.getErrorText().contains ("unsafe use of inSet()")) << connection.getErrorText();
}
} // namespace

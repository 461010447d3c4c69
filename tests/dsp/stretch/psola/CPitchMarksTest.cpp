/*
 * Checks a growable list of pitch marks through its public calls: adding, reading by index,
 * searching by position, trimming and fixing the capacity. Tests on a filled list share a fixture
 * that rebuilds the same four marks before each test, and the parameterised ones run one table row
 * at a time against it. The others build their own lists, because adding, reserving and assigning
 * each affect the capacity, and whichever came first decides what is accepted later.
 */
#include "dsp/stretch/psola/CPitchMarks.h"

#include "dsp/kernels/DspStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Marks at 0, 100, 250, 450 with distinct measurements.
class PitchMarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument comes back from getOffset as an int cut toward zero: 7.9 reads as 7
        // and -2.5 as -2, where a floor would give -3.
        marks.addMarkFull (0, 12.0f, 0.5f, 0.1f, 3.0f, 7.9f);
        marks.addMarkFull (100, 0.0f, 0.25f, 0.8f, 4.0f, -2.5f);
        // This shorter call takes no offset; the query for slot 3 expects such a mark to report 0.
        marks.addMark (250, 12.0f, 1.0f, 0.0f, 5.0f);
        marks.addMark (450, 12.0f, 2.0f, 0.3f, 6.0f);
    }

    CPitchMarks marks;
};

// Rows are filled in declaration order and the last four fields are all float, so reordering them
// would still compile but compare the wrong measurements. addMarkFull takes them in another order:
// voicing, energy, strength, tracker value.
struct IndexQuery
{
    int index;
    int position;
    // Distance to the following mark, which no add call is given: slot 1 expects 250 - 100 = 150.
    // The last mark has no successor, so it expects -1.
    int period;
    int offset;
    float strength;
    float energy;
    float voicing;
    float trackerValue;
};

// PitchMarksTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PitchMarksIndexTest : public PitchMarksTest, public ::testing::WithParamInterface<IndexQuery>
{
};

TEST_P (PitchMarksIndexTest, AnswersEveryQueryAndMinusOneOutside)
{
    const IndexQuery q = GetParam();
    EXPECT_EQ (marks.getPosition (q.index), q.position);
    EXPECT_EQ (marks.getPeriod (q.index), q.period);
    EXPECT_EQ (marks.getOffset (q.index), q.offset);
    EXPECT_FLOAT_EQ (marks.getStrength (q.index), q.strength);
    EXPECT_FLOAT_EQ (marks.getEnergy (q.index), q.energy);
    EXPECT_FLOAT_EQ (marks.getVoicing (q.index), q.voicing);
    EXPECT_FLOAT_EQ (marks.getTrackerValue (q.index), q.trackerValue);
}

INSTANTIATE_TEST_SUITE_P (Slots, PitchMarksIndexTest,
                          ::testing::Values (IndexQuery { 0, 0, 100, 7, 0.1f, 0.5f, 12.0f, 3.0f },
                                             IndexQuery { 1, 100, 150, -2, 0.8f, 0.25f, 0.0f, 4.0f },
                                             IndexQuery { 3, 450, -1, 0, 0.3f, 2.0f, 12.0f, 6.0f },
                                             IndexQuery { 4, -1, -1, -1, -1.0f, -1.0f, -1.0f, -1.0f },
                                             IndexQuery { -1, -1, -1, -1, -1.0f, -1.0f, -1.0f, -1.0f }));

struct NearestQuery
{
    int from;
    int position;
    int expected;
};

class PitchMarksNearestTest : public PitchMarksTest, public ::testing::WithParamInterface<NearestQuery>
{
};

// From slot 0, position 200 is 100 past the mark at 100 but 50 short of the one at 250, so slot 2
// is expected; 175 is 75 from both. A start with no mark after it gives -1 even on an exact match,
// as slot 3 with 450 shows.
TEST_P (PitchMarksNearestTest, WalksForwardToTheNearestMark)
{
    const NearestQuery q = GetParam();
    EXPECT_EQ (marks.findNearest (q.from, q.position), q.expected);
}

INSTANTIATE_TEST_SUITE_P (Walks, PitchMarksNearestTest,
                          ::testing::Values (NearestQuery { 0, -50, 0 }, // before the first mark
                                             NearestQuery { 0, 120, 1 }, // between marks, nearer the earlier
                                             NearestQuery { 0, 200, 2 }, // nearer the later
                                             NearestQuery { 0, 175, 1 }, // halfway: the earlier wins
                                             NearestQuery { 2, 0, 2 }, // never walks backwards
                                             NearestQuery { 0, 100000, 3 }, // past the end: count - 1
                                             NearestQuery { 3, 450, -1 }, // from the last mark
                                             NearestQuery { 7, 450, -1 })); // from beyond the list

TEST (PitchMarksEmptyTest, AnswersMinusOneWithoutMarks)
{
    CPitchMarks marks;
    EXPECT_EQ (marks.getLastPosition(), -1);
    EXPECT_EQ (marks.findNearest (0, 0), -1);
    marks.addMark (10, 0, 0, 0, 0);
    EXPECT_EQ (marks.findNearest (0, 10), -1); // one mark is not enough to walk
    EXPECT_EQ (marks.getLastPosition(), 10);
    marks.removeLast();
    // The list is already empty here, so this extra call must leave the count at 0.
    marks.removeLast();
    EXPECT_EQ (marks.getCount(), 0);
}

TEST_F (PitchMarksTest, FindsTheNextMarkBeyondADistance)
{
    int index = 0;
    // The result is a distance from the starting mark, and the index moves to the mark found. The
    // mark at 100 is not beyond 120, so 250 is reached; the next call starts there and returns 450
    // - 250 = 200.
    EXPECT_EQ (marks.findNextBeyond (&index, 120), 250);
    EXPECT_EQ (index, 2);
    EXPECT_EQ (marks.findNextBeyond (&index, 0), 200);
    EXPECT_EQ (index, 3);
    EXPECT_EQ (marks.findNextBeyond (&index, 0), -1);
    // A failed search leaves the caller's index where it was.
    EXPECT_EQ (index, 3);
    int outside = 9;
    EXPECT_EQ (marks.findNextBeyond (&outside, 0), -1);
}

TEST_F (PitchMarksTest, KeepLastMovesTheNewestToTheFront)
{
    marks.keepLast (2);
    ASSERT_EQ (marks.getCount(), 2);
    EXPECT_EQ (marks.getPosition (0), 250);
    EXPECT_EQ (marks.getPosition (1), 450);
    // Asking for more marks than exist changes nothing, while a negative number empties the list.
    marks.keepLast (5);
    EXPECT_EQ (marks.getCount(), 2);
    marks.keepLast (-1);
    EXPECT_EQ (marks.getCount(), 0);
}

TEST_F (PitchMarksTest, ClearEmptiesTheList)
{
    marks.clear();
    EXPECT_EQ (marks.getCount(), 0);
    EXPECT_EQ (marks.getPosition (0), -1);
}

TEST (PitchMarksReserveTest, ReservesOnceAndKeepsExistingMarks)
{
    CPitchMarks marks;
    marks.addMark (5, 0, 0, 0, 0);
    // Reserving is still accepted after a plain add, unlike assign in the next test; only the
    // second reserve is refused, and it leaves the capacity alone.
    EXPECT_EQ (marks.reserve (2048), DspStatus::ok);
    EXPECT_EQ (marks.getCapacity(), 2048);
    EXPECT_EQ (marks.getPosition (0), 5);
    EXPECT_EQ (marks.reserve (4096), DspStatus::optionRefused);
    EXPECT_EQ (marks.getCapacity(), 2048);
}

TEST (PitchMarksReserveTest, AssignCopiesAndFixesTheSize)
{
    const std::vector<PitchMark> records { { 3, 0.5f, 0.25f, 12.0f, 1.0f, 2.0f }, { 9, 0, 0, 0, 0, 0 } };
    CPitchMarks marks;
    ASSERT_EQ (marks.assign (records.data(), 2), DspStatus::ok);
    // The period comes from the copied positions: 9 - 3 = 6.
    EXPECT_EQ (marks.getPeriod (0), 6);
    EXPECT_FLOAT_EQ (marks.getEnergy (0), 0.5f);
    EXPECT_EQ (marks.reserve (10), DspStatus::optionRefused);

    const std::vector<PitchMark> tooMany (3);
    // The capacity was fixed at 2 by the first assign, so three records are refused and the
    // earlier two stay.
    EXPECT_EQ (marks.assign (tooMany.data(), 3), DspStatus::badArgument);
    EXPECT_EQ (marks.getCount(), 2);

    CPitchMarks grown;
    grown.addMark (1, 0, 0, 0, 0);
    EXPECT_EQ (grown.assign (records.data(), 2), DspStatus::badArgument); // a different capacity was set
}

TEST (PitchMarksReserveTest, AReservedListAddsWithoutGrowing)
{
    CPitchMarks marks;
    ASSERT_EQ (marks.reserve (64), DspStatus::ok);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_FALSE (marks.isFull()) << i;
        marks.addMark (i * 10, 0, 0, 0, 0);
    }
    EXPECT_EQ (marks.getCapacity(), 64);
    EXPECT_TRUE (marks.isFull());
    marks.addMark (640, 0, 0, 0, 0); // full: it grows rather than losing the mark
    EXPECT_EQ (marks.getCount(), 65);
    EXPECT_EQ (marks.getLastPosition(), 640);
    // Slot 10 was filled before the list grew, so this shows that growing keeps earlier marks.
    EXPECT_EQ (marks.getPosition (10), 100);
}

TEST (PitchMarksReserveTest, OnlyAReservedListIsEverFull)
{
    CPitchMarks grown;
    for (int i = 0; i < 5; ++i)
        grown.addMark (i, 0, 0, 0, 0);
    EXPECT_FALSE (grown.isFull()); // it grows by itself at its capacity
    CPitchMarks reserved;
    ASSERT_EQ (reserved.reserve (2), DspStatus::ok);
    reserved.addMark (1, 0, 0, 0, 0);
    reserved.addMark (2, 0, 0, 0, 0);
    EXPECT_TRUE (reserved.isFull());
    reserved.keepLast (1);
    // Being full depends on the current count: trimming to one of two reserved places makes room
    // again.
    EXPECT_FALSE (reserved.isFull());
}

TEST (PitchMarksFactoryTest, CreatesAnEmptyList)
{
    CPitchMarksIf* created = nullptr;
    ASSERT_EQ (createPitchMarks (&created), DspStatus::ok);
    // The caller owns the created list and deletes it through the interface pointer.
    std::unique_ptr<CPitchMarksIf> owner (created);
    EXPECT_EQ (owner->getCount(), 0);
    EXPECT_EQ (createPitchMarks (nullptr), DspStatus::badArgument);
}
} // namespace

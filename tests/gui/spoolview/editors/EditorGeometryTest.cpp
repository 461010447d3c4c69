/*
 * Checks the arithmetic that turns pointer positions into slices, normalized values, ramps and
 * handles, without opening a window. A case struct holds input and expected result, an empty
 * parameterized fixture hands one case to its test body, and the instantiation below it supplies
 * the table, named through caseName. The tests share no mutable state, so cases can run in any
 * order. Pie tests work on a 400 pixel square, pad tests on a pad at 90 with a side of 220.
 */
#include "gui/spoolview/editors/EditorGeometry.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

namespace
{
using namespace EditorGeometry;

/** The side of the square editor: centre (200, 200), inner radius 7.5, value radius 160. */
constexpr double width = 400.0;

using vendril::test::caseName;
using vendril::test::operator<<;

//==================================================================================================

struct PiePointCase
{
    const char* name;
    juce::Point<float> point;
    int n;
    // Slices count clockwise from twelve o'clock, starting at 0; -1 is the answer for a pie
    // without slices.
    int slice;
    double normalized;
    bool inside;
};

class PiePoint : public ::testing::TestWithParam<PiePointCase>
{
};

TEST_P (PiePoint, GivesSliceValueAndHit)
{
    const auto& c = GetParam();
    EXPECT_EQ (sliceAt (c.point, width, c.n), c.slice);
    EXPECT_NEAR (normalizedAt (c.point, width), c.normalized, 1.0e-6);
    EXPECT_EQ (insidePie (c.point, width), c.inside);
}

// HalfWayUp lies 87.5 pixels from the centre, so (87.5 - 7.5) / 160 gives 0.5. InnerRadius points
// right, exactly where slice 2 of 8 begins, so a boundary belongs to the slice that starts there.
// ThreeSlicesLeftHalf is 270 degrees round, and 270 / 120 = 2.25 falls in slice 2. The hit area
// reaches past the value radius: 175 pixels still count as inside, 176 do not, while the value
// stays clamped at 1.
INSTANTIATE_TEST_SUITE_P (
    Points, PiePoint,
    ::testing::Values (PiePointCase { "Centre", { 200.0f, 200.0f }, 8, 0, 0.0, true },
                       PiePointCase { "InnerRadius", { 207.5f, 200.0f }, 8, 2, 0.0, true },
                       PiePointCase { "HalfWayUp", { 200.0f, 112.5f }, 8, 0, 0.5, true },
                       PiePointCase { "ValueRadiusRight", { 367.5f, 200.0f }, 8, 2, 1.0, true },
                       PiePointCase { "BeyondValueRadiusInsideRing", { 200.0f, 375.0f }, 8, 4, 1.0, true },
                       PiePointCase { "BeyondTheRing", { 200.0f, 376.0f }, 8, 4, 1.0, false },
                       PiePointCase { "JustLeftOfTwelve", { 199.0f, 100.0f }, 8, 7, 0.5781563, true },
                       PiePointCase { "ThreeSlicesLeftHalf", { 100.0f, 200.0f }, 3, 2, 0.578125, true },
                       PiePointCase { "NoSlices", { 200.0f, 112.5f }, 0, -1, 0.5, true }),
    caseName<PiePointCase>);

//==================================================================================================

struct GrabCase
{
    const char* name;
    double pointer;
    double wedgeEnd;
    bool grabs;
};

class GrabTolerance : public ::testing::TestWithParam<GrabCase>
{
};

TEST_P (GrabTolerance, TakesOnlyPointersStrictlyCloser)
{
    EXPECT_EQ (nearWedgeEnd (GetParam().pointer, GetParam().wedgeEnd), GetParam().grabs);
}

// The wedge end is grabbed within 0.02 on either side, that distance itself excluded: 0.5199 is
// 0.0199 away from 0.5 and grabs, 0.52 does not.
INSTANTIATE_TEST_SUITE_P (Distances, GrabTolerance,
                          ::testing::Values (GrabCase { "ExactlyAboveTheEnd", 0.52, 0.5, false }, GrabCase { "ExactlyBelowTheEnd", 0.48, 0.5, false },
                                             GrabCase { "JustInsideAbove", 0.5199, 0.5, true }, GrabCase { "JustInsideBelow", 0.4801, 0.5, true },
                                             GrabCase { "OnTheEnd", 0.5, 0.5, true }),
                          caseName<GrabCase>);

//==================================================================================================

struct RayCase
{
    const char* name;
    juce::Point<float> grab;
    juce::Point<float> pointer;
    juce::Point<float> projected;
};

class RayProjection : public ::testing::TestWithParam<RayCase>
{
};

TEST_P (RayProjection, KeepsThePointerOnTheGrabbedRay)
{
    const auto& c = GetParam();
    // The pointer comes first and the grab second; both have the same type, so swapped arguments
    // would still compile. The result is in whole pixels, which is why an exact comparison works.
    EXPECT_EQ (projectOntoRay (c.pointer, c.grab, width), c.projected);
}

// For Diagonal the pointer is (200, 0) from the centre and the ray runs along (1, 1), so the
// nearest point on it is (100, 100) away, at (300, 300). The ray is bounded at both ends: a
// pointer behind the centre gives the centre, and one 1300 pixels out is cut to 800, giving x =
// 1000. A grab on the centre has no direction, so the result stays there.
INSTANTIATE_TEST_SUITE_P (
    Pointers, RayProjection,
    ::testing::Values (RayCase { "SidewaysOutwards", { 200.0f, 100.0f }, { 250.0f, 50.0f }, { 200.0f, 50.0f } },
                       RayCase { "RoundedToPixels", { 200.0f, 100.0f }, { 210.4f, 120.6f }, { 200.0f, 121.0f } },
                       RayCase { "BehindTheCentre", { 200.0f, 100.0f }, { 200.0f, 300.0f }, { 200.0f, 200.0f } },
                       RayCase { "PastTheRayEnd", { 300.0f, 200.0f }, { 1500.0f, 200.0f }, { 1000.0f, 200.0f } },
                       RayCase { "Diagonal", { 300.0f, 300.0f }, { 400.0f, 200.0f }, { 300.0f, 300.0f } },
                       RayCase { "GrabOnTheCentre", { 200.0f, 200.0f }, { 300.0f, 50.0f }, { 200.0f, 200.0f } }),
    caseName<RayCase>);

//==================================================================================================

struct RampCase
{
    const char* name;
    int n;
    int from;
    int to;
    std::vector<std::pair<int, double>> writes;
};

class PaintRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P (PaintRamp, WritesTheShorterWayRoundLinearly)
{
    const auto& c = GetParam();
    const auto writes = paintRamp (c.from, 0.2, c.to, 0.6, c.n);

    // Has to end the test on a mismatch, because the loop indexes the expected list by the length
    // of the result.
    ASSERT_EQ ((size_t) writes.size(), c.writes.size());
    for (int i = 0; i < writes.size(); ++i)
    {
        EXPECT_EQ (writes[i].slice, c.writes[(size_t) i].first) << i;
        EXPECT_NEAR (writes[i].normalized, c.writes[(size_t) i].second, 1.0e-12) << i;
    }
}

// From 1 to 7 of 8 is six steps forwards but two backwards, so slices 0 and 7 get 0.4 and 0.6; the
// starting slice is not written again. Four steps either way is a tie and goes forwards. If start
// and target are the same, the target alone is written with the new value, and likewise if the
// previous slice, 6, lies outside a pie of 4.
INSTANTIATE_TEST_SUITE_P (
    Strokes, PaintRamp,
    ::testing::Values (RampCase { "OneToLastBackwardsAcrossZero", 8, 1, 7, { { 0, 0.4 }, { 7, 0.6 } } },
                       RampCase { "FiveToOneBackwards", 8, 5, 1, { { 4, 0.3 }, { 3, 0.4 }, { 2, 0.5 }, { 1, 0.6 } } },
                       RampCase { "HalfTurnGoesForwards", 8, 1, 5, { { 2, 0.3 }, { 3, 0.4 }, { 4, 0.5 }, { 5, 0.6 } } },
                       RampCase { "LastToOneForwardsAcrossZero", 8, 7, 1, { { 0, 0.4 }, { 1, 0.6 } } },
                       RampCase { "OddCountTurnsBack", 7, 0, 4, { { 6, 0.2 + 0.4 / 3.0 }, { 5, 0.2 + 0.8 / 3.0 }, { 4, 0.6 } } },
                       RampCase { "SameSlice", 8, 3, 3, { { 3, 0.6 } } },
                       RampCase { "PreviousBeyondTheSlices", 4, 6, 2, { { 2, 0.6 } } }),
    caseName<RampCase>);

//==================================================================================================

struct RangeCase
{
    const char* name;
    int n;
    double begin;
    double end;
    std::vector<bool> inside;
};

class InsideRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (InsideRange, MarksTheSlicesOfTheLoopRange)
{
    const auto& c = GetParam();
    const auto inside = slicesInsideRange (c.n, c.begin, c.end);
    EXPECT_EQ (std::vector<bool> (inside.begin(), inside.end()), c.inside);
}

// Touching part of a slice marks it: 0.3 to 0.32 lies within slice 2 of 8, which covers 0.25 to
// 0.375. An end on a boundary does not mark the slice that begins there, so 0.25 to 0.5 leaves
// slice 4 out. Equal ends, here 0 and 0, mean the whole loop. In WrapsWithinOneSlice both ends lie
// in slice 0, yet the range runs from 0.2 round to 0.1 and touches all four.
INSTANTIATE_TEST_SUITE_P (
    Ranges, InsideRange,
    ::testing::Values (RangeCase { "WholeLoop", 4, 0.0, 0.0, { true, true, true, true } },
                       RangeCase { "MiddleQuarters", 8, 0.25, 0.5, { false, false, true, true, false, false, false, false } },
                       RangeCase { "WrapsPastTheStart", 8, 0.75, 0.25, { true, true, false, false, false, false, true, true } },
                       RangeCase { "EndsAtTheStart", 4, 0.5, 0.0, { false, false, true, true } },
                       RangeCase { "WithinOneSlice", 8, 0.3, 0.32, { false, false, true, false, false, false, false, false } },
                       RangeCase { "WrapsWithinOneSlice", 4, 0.2, 0.1, { true, true, true, true } },
                       RangeCase { "NoSlices", 0, 0.25, 0.5, {} }),
    caseName<RangeCase>);

//==================================================================================================

struct PadCase
{
    const char* name;
    juce::Point<float> point;
    juce::Point<double> position;
};

class PadPosition : public ::testing::TestWithParam<PadCase>
{
};

TEST_P (PadPosition, CountsUpwardsAndClampsToThePad)
{
    const auto& c = GetParam();
    // The pad covers 90 to 310 on both axes. Screen y grows downwards, so the vertical result is
    // turned round: y = 90 gives 1 and y = 310 gives 0.
    const auto position = padPosition (c.point, { 90.0f, 90.0f }, 220.0f);
    EXPECT_NEAR (position.x, c.position.x, 1.0e-12);
    EXPECT_NEAR (position.y, c.position.y, 1.0e-12);
}

INSTANTIATE_TEST_SUITE_P (Points, PadPosition,
                          ::testing::Values (PadCase { "TopEdge", { 200.0f, 90.0f }, { 0.5, 1.0 } },
                                             PadCase { "BeyondTopRight", { 400.0f, 0.0f }, { 1.0, 1.0 } },
                                             PadCase { "BeyondBottomLeft", { 0.0f, 400.0f }, { 0.0, 0.0 } },
                                             PadCase { "Centre", { 200.0f, 200.0f }, { 0.5, 0.5 } },
                                             PadCase { "BottomLeftCorner", { 90.0f, 310.0f }, { 0.0, 0.0 } }),
                          caseName<PadCase>);

//==================================================================================================

struct EnvelopeCase
{
    const char* name;
    float x;
    double attack;
    double release;
};

class EnvelopeHalves : public ::testing::TestWithParam<EnvelopeCase>
{
};

TEST_P (EnvelopeHalves, SpanAttackLeftAndReleaseRight)
{
    const auto& c = GetParam();
    const auto values = envelopeValuesAt (c.x, 90.0f, 220.0f);
    EXPECT_NEAR (values.attack, c.attack, 1.0e-12);
    EXPECT_NEAR (values.release, c.release, 1.0e-12);
}

// The halves are 110 pixels wide. At x = 145, 55 pixels into the left one, attack is 0.5 and
// release still 0; at x = 255 attack stays at 1 while release has reached 0.5.
INSTANTIATE_TEST_SUITE_P (Points, EnvelopeHalves,
                          ::testing::Values (EnvelopeCase { "LeftOfThePad", 0.0f, 0.0, 0.0 }, EnvelopeCase { "LeftEdge", 90.0f, 0.0, 0.0 },
                                             EnvelopeCase { "QuarterAcross", 145.0f, 0.5, 0.0 }, EnvelopeCase { "Middle", 200.0f, 1.0, 0.0 },
                                             EnvelopeCase { "ThreeQuarters", 255.0f, 1.0, 0.5 }, EnvelopeCase { "RightOfThePad", 400.0f, 1.0, 1.0 }),
                          caseName<EnvelopeCase>);

struct HandleCase
{
    const char* name;
    bool onAttack;
    bool onRelease;
    juce::Point<float> drag;
    EnvelopeHandle handle;
};

class EnvelopeHandleChoice : public ::testing::TestWithParam<HandleCase>
{
};

TEST_P (EnvelopeHandleChoice, TakesTheHandleUnderTheMouseDownPoint)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseEnvelopeHandle (c.onAttack, c.onRelease, c.drag), c.handle);
}

// With both handles under the mouse, a drag further sideways than vertically, such as (10, 3),
// takes attack; otherwise release wins, the tie (-5, 5) included. With one handle hit the drag
// direction does not matter.
INSTANTIATE_TEST_SUITE_P (
    Starts, EnvelopeHandleChoice,
    ::testing::Values (HandleCase { "Neither", false, false, { 10.0f, 0.0f }, EnvelopeHandle::none },
                       HandleCase { "AttackDraggedVertically", true, false, { 0.0f, 30.0f }, EnvelopeHandle::attack },
                       HandleCase { "ReleaseDraggedSideways", false, true, { 30.0f, 0.0f }, EnvelopeHandle::release },
                       HandleCase { "BothVertically", true, true, { 3.0f, -10.0f }, EnvelopeHandle::release },
                       HandleCase { "BothDiagonally", true, true, { -5.0f, 5.0f }, EnvelopeHandle::release },
                       HandleCase { "BothSideways", true, true, { 10.0f, 3.0f }, EnvelopeHandle::attack }),
    caseName<HandleCase>);

//==================================================================================================

struct FineCase
{
    const char* name;
    float y;
    double value;
};

class FineStrip : public ::testing::TestWithParam<FineCase>
{
};

/** A pad at 90 of side 220: the handle is 11 px, the strip runs from 101 to 299. */
TEST_P (FineStrip, KeepsHalfTheHandleFreeAtBothEnds)
{
    const auto strip = fineStrip (90.0f, 220.0f);
    EXPECT_EQ (strip, juce::Rectangle<float> (326.5f, 101.0f, 12.0f, 198.0f));
    EXPECT_NEAR (fineValueAt (GetParam().y, strip, 220.0f), GetParam().value, 1.0e-6);
}

// The usable travel runs from 293.5 up to 106.5, half of the 11 pixel handle short of either strip
// end, which makes 187 pixels. Quarter follows as (293.5 - 246.75) / 187 = 0.25. Beyond that
// travel the value is clamped, so the strip's own ends give 0 and 1.
INSTANTIATE_TEST_SUITE_P (Heights, FineStrip,
                          ::testing::Values (FineCase { "BottomLessHalfHandle", 293.5f, 0.0 }, FineCase { "StripBottom", 299.0f, 0.0 },
                                             FineCase { "TopPlusHalfHandle", 106.5f, 1.0 }, FineCase { "StripTop", 101.0f, 1.0 },
                                             FineCase { "Middle", 200.0f, 0.5 }, FineCase { "Quarter", 246.75f, 0.25 }),
                          caseName<FineCase>);
} // namespace

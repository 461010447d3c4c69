/*
 * Checks the geometry of the circular loop view with tables of cases: turning a point into a
 * fraction of the circle, snapping that fraction to a grid, choosing what a drag moves, working
 * out the new loop begin and length, and tracing the waveform. Fractions run from 0 at the top
 * clockwise towards 1, and all parts share that scale. The functions under test are called
 * directly, without a window. The slice tests go backwards from a drawn point: its angle tells
 * which point it is, and its radius tells which overview entry it was read from.
 */
#include "gui/spoolview/geometry/SpoolviewGeometry.h"

#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using namespace SpoolviewGeometry;

const juce::Point<float> viewCentre { 200.0f, 150.0f };

using vendril::test::caseName;
using vendril::test::operator<<;

// Gives n + 1 entries, with both 0 and 1 included: gridOf (4) is 0, 0.25, 0.5, 0.75, 1. Used as
// slice boundaries it therefore describes n slices.
juce::Array<double> gridOf (int n)
{
    juce::Array<double> grid;
    for (int i = 0; i <= n; ++i)
        grid.add ((double) i / n);
    return grid;
}

//==================================================================================================

struct FractionCase
{
    const char* name;
    // Relative to the view's centre, with y growing downwards: a negative y lies above the centre.
    juce::Point<float> offset;
    double fraction;
};

class FractionAt : public ::testing::TestWithParam<FractionCase>
{
};

TEST_P (FractionAt, GrowsClockwiseFromTwelveOClock)
{
    const auto& c = GetParam();
    // The point straight up must give 0, not a value just below 1; the tolerance does not wrap
    // round the circle.
    EXPECT_NEAR (fractionAt (viewCentre + c.offset, viewCentre), c.fraction, 1.0e-9);
}

INSTANTIATE_TEST_SUITE_P (Points, FractionAt,
                          ::testing::Values (FractionCase { "Up", { 0.0f, -50.0f }, 0.0 }, FractionCase { "Right", { 50.0f, 0.0f }, 0.25 },
                                             FractionCase { "Down", { 0.0f, 50.0f }, 0.5 }, FractionCase { "Left", { -50.0f, 0.0f }, 0.75 },
                                             FractionCase { "UpRight", { 30.0f, -30.0f }, 0.125 },
                                             FractionCase { "UpLeft", { -30.0f, -30.0f }, 0.875 }),
                          caseName<FractionCase>);

//==================================================================================================

struct SnapCase
{
    const char* name;
    double fraction;
    // Ascending fractions; the list may be empty or stop short of 1.
    juce::Array<double> grid;
    double expected;
};

class SnapToGrid : public ::testing::TestWithParam<SnapCase>
{
};

TEST_P (SnapToGrid, TakesTheNearestEntryWalkingTheGridInOrder)
{
    const auto& c = GetParam();
    EXPECT_EQ (snapToGrid (c.fraction, c.grid), c.expected);
}

// Halfway values are exact binary fractions, so the tie is a real tie.
INSTANTIATE_TEST_SUITE_P (Grids, SnapToGrid,
                          ::testing::Values (SnapCase { "HalfwayTakesTheLowerEntry", 0.375, gridOf (4), 0.25 },
                                             SnapCase { "JustPastHalfwayTakesTheUpperEntry", 0.376, gridOf (4), 0.5 },
                                             SnapCase { "NearTheStartTakesZero", 0.1, gridOf (4), 0.0 },
                                             SnapCase { "SnappedToOneBecomesZero", 0.9, gridOf (4), 0.0 },
                                             SnapCase { "BeyondTheLastEntryStaysUnsnapped", 0.7, { 0.0, 0.5 }, 0.7 },
                                             SnapCase { "OnTheLastEntryStaysUnsnapped", 0.5, { 0.0, 0.5 }, 0.5 },
                                             SnapCase { "EmptyGridStaysUnsnapped", 0.3, {}, 0.3 },
                                             SnapCase { "OffGridStillSnaps", 0.3, gridOf (1024), 307.0 / 1024.0 },
                                             SnapCase { "SixteenthGrid", 0.53, gridOf (16), 0.5 }),
                          caseName<SnapCase>);

//==================================================================================================

struct DragTargetCase
{
    const char* name;
    // Distances of the mouse from the two markers, in the same unit as the grab radius.
    int beginDistance, endDistance;
    bool release;
    DragTarget expected;
};

class ChooseTarget : public ::testing::TestWithParam<DragTargetCase>
{
};

// The limit is exclusive: a drag at a distance of 9 takes the marker, one at 10 moves the range.
constexpr float grabRadius = 10.0f;

// On release the nearer marker wins however far away it is, so distances of 80 and 20 take the end
// marker despite the radius of 10; a tie also goes to the end marker. While dragging, a marker is
// taken only inside the radius, and otherwise the whole range moves.
TEST_P (ChooseTarget, TakesTheNearerHandleOrTheRange)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseTarget (c.beginDistance, c.endDistance, grabRadius, c.release), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Distances, ChooseTarget,
    ::testing::Values (DragTargetCase { "ClickEquidistantTakesTheEndMarker", 40, 40, true, DragTarget::endMarker },
                       DragTargetCase { "ClickNearerTheBegin", 39, 40, true, DragTarget::beginMarker },
                       DragTargetCase { "ClickNearerTheEnd", 80, 20, true, DragTarget::endMarker },
                       DragTargetCase { "DragNearTheBegin", 9, 60, false, DragTarget::beginMarker },
                       DragTargetCase { "DragNearTheEnd", 60, 9, false, DragTarget::endMarker },
                       DragTargetCase { "DragAtTheGrabRadiusMovesTheRange", 10, 10, false, DragTarget::range },
                       DragTargetCase { "DragAwayFromBothMovesTheRange", 30, 40, false, DragTarget::range }),
    caseName<DragTargetCase>);

//==================================================================================================

struct StepCase
{
    const char* name;
    DragTarget target;
    // All four are fractions of the circle. An end smaller than the begin stands for a loop that
    // runs across the top, such as 0.875 to 0.125.
    double p, dragStart, begin, end;
    bool release;
    // An empty value means that the step must not write this parameter at all, which differs from
    // writing the old value again.
    std::optional<double> length, newBegin;
};

class DragStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (DragStep, WritesTheWrappedLengthAndBegin)
{
    const auto& c = GetParam();
    const auto writes = dragStep (c.target, c.p, c.dragStart, c.begin, c.end, c.release);

    // The flag is asserted first, since the number beside it has a meaning only when the flag is
    // set.
    ASSERT_EQ (writes.writeLength, c.length.has_value());
    if (c.length.has_value())
    {
        EXPECT_DOUBLE_EQ (writes.length, *c.length);
    }
    ASSERT_EQ (writes.writeBegin, c.newBegin.has_value());
    if (c.newBegin.has_value())
    {
        EXPECT_DOUBLE_EQ (writes.begin, *c.newBegin);
    }
}

const auto none = std::nullopt;

INSTANTIATE_TEST_SUITE_P (
    Steps, DragStep,
    ::testing::Values (StepCase { "EndMarkerAcrossTheBeginWrapsTheLength", DragTarget::endMarker, 0.25, 0.6, 0.5, 0.75, false, 0.75, none },
                       StepCase { "EndMarkerOnTheBeginGivesTheWholeLoop", DragTarget::endMarker, 0.5, 0.6, 0.5, 0.75, false, 1.0, none },
                       StepCase { "EndMarkerForward", DragTarget::endMarker, 0.875, 0.75, 0.5, 0.75, false, 0.375, none },
                       StepCase { "BeginMarkerMovesBeginAndLength", DragTarget::beginMarker, 0.25, 0.5, 0.5, 0.75, false, 0.5, 0.25 },
                       StepCase { "BeginMarkerPastTheEndWraps", DragTarget::beginMarker, 0.875, 0.5, 0.5, 0.75, false, 0.875, 0.875 },
                       StepCase { "MarkerInPlaceWritesNothingWhileDragging", DragTarget::endMarker, 0.75, 0.6, 0.5, 0.75, false, none, none },
                       StepCase { "MarkerInPlaceWritesOnRelease", DragTarget::endMarker, 0.75, 0.75, 0.5, 0.75, true, 0.25, none },
                       StepCase { "RangeMovesTheBegin", DragTarget::range, 0.5, 0.25, 0.125, 0.375, false, none, 0.375 },
                       StepCase { "RangeWrapsTheBeginBelowOne", DragTarget::range, 0.5, 0.25, 0.875, 0.125, false, none, 0.125 },
                       StepCase { "RangeWrapsTheBeginAboveZero", DragTarget::range, 0.25, 0.5, 0.125, 0.375, false, none, 0.875 },
                       StepCase { "NoTargetWritesNothing", DragTarget::none, 0.25, 0.5, 0.125, 0.375, true, none, none }),
    caseName<StepCase>);

//==================================================================================================

constexpr float outerRadius = 90.0f;

// With the same pair in every entry, all points of one trace must lie at one radius, whichever
// entry each was read from.
PreparedSample::Overview constantOverview (float minimum, float maximum)
{
    PreparedSample::Overview overview;
    overview.fill ({ minimum, maximum });
    return overview;
}

struct LevelCase
{
    const char* name;
    float minimum, maximum;
    // Expected radii as shares of the outer radius. A sample value v lies at (v + 1) / 2, so -0.5
    // gives 0.25 and 0.5 gives 0.75; 1.5 would give 1.25 and is held at 1. Pairs closer together
    // than 0.005 are spread to 0.4975 and 0.5025, which at a radius of 90 keeps a ring 0.45 px
    // wide.
    float lowerH, upperH;
};

class TraceLevels : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (TraceLevels, PlaceEveryPointAtItsRadiusAndAngle)
{
    const auto& c = GetParam();
    const auto overview = constantOverview (c.minimum, c.maximum);
    const SliceReverse slices { gridOf (4), { false, false, false, false } };

    for (const bool upper : { false, true })
    {
        // The same overview is passed as the forward and the reversed one, so these cases do not
        // depend on which of them a slice reads.
        const auto points = waveformTrace (overview, overview, slices, false, upper, viewCentre, outerRadius);
        ASSERT_EQ (points.size(), 512);
        for (int j = 0; j < points.size(); ++j)
        {
            EXPECT_NEAR (points[j].getDistanceFrom (viewCentre), outerRadius * (upper ? c.upperH : c.lowerH), 1.0e-4) << j;
            if (upper || c.lowerH > 0.0f) // a point at the centre has no angle
            {
                EXPECT_NEAR (fractionAt (points[j], viewCentre) * 512.0, j, 1.0e-3) << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Levels, TraceLevels,
                          ::testing::Values (LevelCase { "SilenceIsAThinRing", 0.0f, 0.0f, 0.4975f, 0.5025f },
                                             LevelCase { "FullScaleFillsTheDisc", -1.0f, 1.0f, 0.0f, 1.0f },
                                             LevelCase { "HalfScale", -0.5f, 0.5f, 0.25f, 0.75f },
                                             LevelCase { "BeyondFullScaleStopsAtTheRadius", -1.0f, 1.5f, 0.0f, 1.0f },
                                             LevelCase { "NearSilenceKeepsTheThinRing", -0.001f, 0.001f, 0.4975f, 0.5025f }),
                          caseName<LevelCase>);

/** Where a lower-trace point was read: the overview and the index in it. */
struct Source
{
    bool fromReversed;
    int index;

    // Needed by EXPECT_EQ; the index alone is not enough, as both overviews use the same indices.
    bool operator== (const Source& other) const { return fromReversed == other.fromReversed && index == other.index; }
};

std::ostream& operator<< (std::ostream& out, const Source& s)
{
    return out << (s.fromReversed ? "reversed " : "forward ") << s.index;
}

// Each overview pair's minimum names it: the lower trace's h is 0.001 + 0.0005 i in the forward
// overview (below 0.257) and 0.26 + 0.0004 i in the reversed one (0.26 … 0.465); no point lies
// at the centre, where it would have no angle.
constexpr double forwardBase = 0.001, forwardStep = 0.0005, reversedBase = 0.26, reversedStep = 0.0004;

// Gives every entry a minimum of its own, so that the radius of a drawn point identifies the
// entry; sourceOf is the inverse and must use the same bases and steps.
PreparedSample::Overview namedOverview (bool reversed)
{
    PreparedSample::Overview overview;
    for (size_t i = 0; i < overview.size(); ++i)
    {
        const double h = reversed ? reversedBase + reversedStep * (double) i : forwardBase + forwardStep * (double) i;
        // Undoes h = (minimum + 1) / 2. The maximum of 0 lies at 0.5, well above the largest h of
        // about 0.464, so the thin-ring rule for near silence never shifts a point.
        overview[i] = { (float) (2.0 * h - 1.0), 0.0f };
    }
    return overview;
}

// Turns the radius back into an entry. At a distance of 11.61 px, h is 11.61 / 90 = 0.129, and
// (0.129 - 0.001) / 0.0005 gives forward entry 256. Rounding absorbs the float error of the drawn
// point.
Source sourceOf (juce::Point<float> point)
{
    const double h = point.getDistanceFrom (viewCentre) / outerRadius;
    // The border of 0.258 lies between the highest forward h, 0.2565, and the lowest reversed one,
    // 0.26.
    if (h < reversedBase - 0.002)
        return { false, juce::roundToInt ((h - forwardBase) / forwardStep) };
    return { true, juce::roundToInt ((h - reversedBase) / reversedStep) };
}

struct SliceTraceCase
{
    const char* name;
    // Slice i runs from entry i to entry i + 1, or to 1 when that entry is missing. With fewer
    // than two boundaries, or without flags, the whole circle is read as one forward slice.
    juce::Array<double> boundaries;
    // One flag for each slice. A set flag moves the reading to the mirrored place: in the second
    // of two halves, point 300 reads entry 300 - 256 + 512 - 512 = 44.
    juce::Array<bool> reversed;
    // Swaps the two overviews but not the place: a forward slice then reads the reversed overview
    // at j, and a reversed slice reads the forward one at its mirrored place.
    bool globalReverse;
    /** Where point j reads from, or none when the point is left out. */
    std::function<std::optional<Source> (int j)> expected;
};

class TraceSlices : public ::testing::TestWithParam<SliceTraceCase>
{
};

// Only the lower trace is read, because namedOverview puts the entry's identity into the minimum.
// Where the mirrored place runs past the end it is held at 511: with a slice from -0.5 to 1, point
// 300 would read entry 556.
TEST_P (TraceSlices, ReadEachSliceFromItsOverviewAndPlace)
{
    const auto& c = GetParam();
    const auto points = waveformTrace (namedOverview (false), namedOverview (true), { c.boundaries, c.reversed }, c.globalReverse,
                                       false, viewCentre, outerRadius);

    // The loop further down sees only the points that were drawn, so a missing point has to be
    // caught by this count.
    int expectedCount = 0;
    for (int j = 0; j < 512; ++j)
        expectedCount += c.expected (j).has_value() ? 1 : 0;
    ASSERT_EQ (points.size(), expectedCount);

    for (const auto& point : points)
    {
        // Left-out points shift the positions in the array, so j is recovered from the angle. The
        // remainder is needed because the point at the top may come out just below a full turn and
        // round to 512, which is point 0.
        const int j = juce::roundToInt (fractionAt (point, viewCentre) * 512.0) % 512;
        const auto expected = c.expected (j);
        ASSERT_TRUE (expected.has_value()) << "point " << j << " should be left out";
        EXPECT_EQ (sourceOf (point), *expected) << "point " << j;
    }
}

// Returns an optional so that it can serve directly as a case's expected function and share a
// conditional expression with nullopt.
std::optional<Source> forwardAt (int j)
{
    return Source { false, j };
}

std::optional<Source> reversedAt (int j)
{
    return Source { true, j };
}

// Two halves: point j lies in slice 0 below 256. A reversed half reads the reversed overview at
// the mirrored place: f − start + 1 − end.
INSTANTIATE_TEST_SUITE_P (
    Slices, TraceSlices,
    ::testing::Values (SliceTraceCase { "ForwardSlicesReadTheForwardOverview", gridOf (2), { false, false }, false, forwardAt },
                       SliceTraceCase { "ReversedSecondSlice", gridOf (2), { false, true }, false, [] (int j) { return j < 256 ? forwardAt (j) : reversedAt (j - 256); } },
                       SliceTraceCase { "ReversedFirstSlice", gridOf (2), { true, false }, false, [] (int j) { return j < 256 ? reversedAt (j + 256) : forwardAt (j); } },
                       SliceTraceCase { "GlobalReverseSwapsTheOverviews", gridOf (2), { false, false }, true, reversedAt },
                       SliceTraceCase { "GlobalReverseWithAReversedSlice", gridOf (2), { false, true }, true, [] (int j) { return j < 256 ? reversedAt (j) : forwardAt (j - 256); } },
                       SliceTraceCase { "EmptyListsReadOneForwardSlice", {}, {}, false, forwardAt },
                       SliceTraceCase { "OneBoundaryReadsOneForwardSlice", { 0.0 }, { true }, false, forwardAt },
                       SliceTraceCase { "NoFlagsReadOneForwardSlice", gridOf (2), {}, false, forwardAt },
                       SliceTraceCase { "PointsPastTheLastSliceAreLeftOut", { 0.0, 0.25 }, { true }, false, [] (int j) { return j < 128 ? reversedAt (j + 384) : std::nullopt; } },
                       SliceTraceCase { "AMissingEndBoundaryEndsTheSliceAtOne", { 0.0, 0.5 }, { false, true }, false, [] (int j) { return j < 256 ? forwardAt (j) : reversedAt (j - 256); } },
                       SliceTraceCase { "AReversedSliceNeverReadsPastTheLastPair", { -0.5, 1.0 }, { true }, false, [] (int j) { return reversedAt (std::min (511, j + 256)); } }),
    caseName<SliceTraceCase>);
} // namespace

#include "gui/spoolview/tabs/TabGeometry.h"

#include "gui/look/EmbeddedTypefaces.h"

#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace TabGeometry;

constexpr float pi = juce::MathConstants<float>::pi;

/** A tab square of side 400: the segment's outer radius is 199 around (200, 200), its inner
    radius 179.1, its half width 0.1865 rad. */
const juce::Rectangle<float> tabBounds { 0.0f, 0.0f, 400.0f, 400.0f };
const juce::Point<float> ringCentre { 200.0f, 200.0f };

using vendril::test::caseName;
using vendril::test::operator<<;

/** The point at the given radius and angle (clockwise from 12 o'clock) around the ring's centre. */
juce::Point<float> polar (float radius, float angle)
{
    return ringCentre.getPointOnCircumference (radius, angle);
}

//==================================================================================================

struct HitCase
{
    const char* name;
    float tabAngle;
    float radius;
    float angleOffset;
    bool hit;
};

class SegmentHit : public ::testing::TestWithParam<HitCase>
{
};

TEST_P (SegmentHit, CoversTheRingSegmentOnly)
{
    const auto& c = GetParam();
    const auto segment = outline (tabBounds, c.tabAngle);
    EXPECT_EQ (hits (segment, polar (c.radius, c.tabAngle + c.angleOffset)), c.hit);
}

INSTANTIATE_TEST_SUITE_P (Table, SegmentHit,
                          ::testing::Values (HitCase { "MiddleOfTheBand", 0.0f, 190.0f, 0.0f, true },
                                             HitCase { "JustInsideTheInnerEdge", 0.0f, 182.0f, 0.0f, true },
                                             HitCase { "InsideTheInnerEdge", 0.0f, 176.0f, 0.0f, false },
                                             HitCase { "CentreOfTheCircle", 0.0f, 0.0f, 0.0f, false },
                                             HitCase { "JustInsideTheOuterEdge", 0.0f, 197.0f, 0.0f, true },
                                             HitCase { "BeyondTheOuterEdge", 0.0f, 201.5f, 0.0f, false },
                                             HitCase { "NearTheClockwiseSide", 0.0f, 190.0f, 0.17f, true },
                                             HitCase { "PastTheClockwiseSide", 0.0f, 190.0f, 0.205f, false },
                                             HitCase { "NearTheAnticlockwiseSide", 0.0f, 190.0f, -0.17f, true },
                                             HitCase { "PastTheAnticlockwiseSide", 0.0f, 190.0f, -0.205f, false },
                                             HitCase { "InTheGapToTheNextTab", 0.0f, 190.0f, pi / 16.0f, false },
                                             HitCase { "NineOClockTab", 24.0f * pi / 16.0f, 190.0f, 0.0f, true },
                                             HitCase { "NineOClockTabAtItsSide", 24.0f * pi / 16.0f, 190.0f, 0.205f, false },
                                             HitCase { "ActionTabBelowAngleTwoPi", 37.0f * pi / 16.0f, 185.0f, 0.1f, true }),
                          caseName<HitCase>);

/** Action tabs stand two angle steps apart: a narrow gap stays free between neighbours. */
TEST (SegmentHit, NeighbouringActionTabsLeaveAGap)
{
    const auto resetParameter = outline (tabBounds, 35.0f * pi / 16.0f);
    const auto sequence = outline (tabBounds, 37.0f * pi / 16.0f);
    const auto between = polar (190.0f, 36.0f * pi / 16.0f);
    EXPECT_FALSE (hits (resetParameter, between));
    EXPECT_FALSE (hits (sequence, between));
    EXPECT_TRUE (hits (resetParameter, polar (190.0f, 35.9f * pi / 16.0f)));
    EXPECT_TRUE (hits (sequence, polar (190.0f, 36.1f * pi / 16.0f)));
}

struct ReachCase
{
    const char* name;
    int index;
    float anticlockwise, clockwise;
};

class RingReach : public ::testing::TestWithParam<ReachCase>
{
};

// The ring's angles, in sixteenths of π: mode tabs π/16 apart, then action tabs π/8 apart.
TEST_P (RingReach, IsHalfWayToTheNearestNeighbourOnEachSideAtMostHalfTheSegment)
{
    const auto& c = GetParam();
    juce::Array<float> angles;
    for (const int n : { 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 37, 39, 41, 43 })
        angles.add ((float) n * pi / 16.0f);
    const auto reach = angularReach (angles, c.index);
    EXPECT_NEAR (reach.getStart(), -c.anticlockwise, 1e-5f);
    EXPECT_NEAR (reach.getEnd(), c.clockwise, 1e-5f);
}

constexpr float halfStep = pi / 32.0f;
constexpr float halfSegment = segmentWidth / 2.0f;

INSTANTIATE_TEST_SUITE_P (Ring, RingReach,
                          ::testing::Values (ReachCase { "FirstModeTab", 0, halfSegment, halfStep }, ReachCase { "ModeTabBetweenTwo", 4, halfStep, halfStep },
                                             ReachCase { "LastModeTab", 9, halfStep, halfSegment }, ReachCase { "ActionTab", 11, halfSegment, halfSegment },
                                             ReachCase { "LastActionTabAcrossTwoPi", 14, halfSegment, halfSegment }),
                          caseName<ReachCase>);

TEST (RingReach, AngularOffsetGoesTheShorterWayAroundTheCircle)
{
    EXPECT_NEAR (angularOffset (0.1f, 2.0f * pi - 0.1f), -0.2f, 1e-5f);
    EXPECT_NEAR (angularOffset (2.0f * pi - 0.1f, 0.1f), 0.2f, 1e-5f);
    EXPECT_NEAR (angularOffset (43.0f * pi / 16.0f, 11.0f * pi / 16.0f), 0.0f, 1e-5f);
    EXPECT_NEAR (angularOffset (3.0f, 2.5f), -0.5f, 1e-5f);
    EXPECT_NEAR (std::abs (angularOffset (pi / 2.0f, -pi / 2.0f)), pi, 1e-5f);
}

//==================================================================================================

constexpr float labelWidth = 80.0f;
constexpr float baseline = 10.0f;
constexpr float halfSide = 200.0f;

struct BendCase
{
    const char* name;
    TabKind kind;
    float drop; // +1: the glyph moves down, −1: up
};

class GlyphBend : public ::testing::TestWithParam<BendCase>
{
};

TEST_P (GlyphBend, LeavesTheMiddleGlyphAlone)
{
    const auto bend = glyphBend (labelWidth / 2.0f, baseline, labelWidth, halfSide, GetParam().kind);
    for (const auto point : { juce::Point<float> (40.0f, 10.0f), juce::Point<float> (35.0f, 2.0f) })
    {
        const auto moved = point.transformedBy (bend);
        EXPECT_NEAR (moved.x, point.x, 1e-5f);
        EXPECT_NEAR (moved.y, point.y, 1e-5f);
    }
}

TEST_P (GlyphBend, BendsGlyphsAtEqualDistancesSymmetrically)
{
    const auto& c = GetParam();
    constexpr float distance = 50.0f;
    const float leftCentre = labelWidth / 2.0f - distance;
    const float rightCentre = labelWidth / 2.0f + distance;
    const auto left = glyphBend (leftCentre, baseline, labelWidth, halfSide, c.kind);
    const auto right = glyphBend (rightCentre, baseline, labelWidth, halfSide, c.kind);

    // Both baseline centres move by U = A (1 − cos(d/A)) along the vertical only.
    const float u = halfSide * (1.0f - std::cos (distance / halfSide));
    EXPECT_NEAR (u, 6.2177f, 1e-3f);
    for (const auto& [centreX, bend] : { std::pair { leftCentre, left }, std::pair { rightCentre, right } })
    {
        const auto moved = juce::Point<float> (centreX, baseline).transformedBy (bend);
        EXPECT_NEAR (moved.x, centreX, 1e-4f);
        EXPECT_NEAR (moved.y, baseline + c.drop * u, 1e-4f);
    }

    // A glyph's top point leans outwards on both sides alike: the left glyph mirrors the right one
    // about the label's middle.
    const auto rightTop = juce::Point<float> (rightCentre + 3.0f, baseline - 8.0f).transformedBy (right);
    const auto leftTop = juce::Point<float> (leftCentre - 3.0f, baseline - 8.0f).transformedBy (left);
    EXPECT_NEAR (leftTop.x, labelWidth - rightTop.x, 1e-4f);
    EXPECT_NEAR (leftTop.y, rightTop.y, 1e-4f);
    // A mode tab's right glyph turns clockwise (its top moves right), an action tab's anticlockwise.
    const auto unbentTop = juce::Point<float> (rightCentre + 3.0f, baseline - 8.0f + c.drop * u);
    EXPECT_EQ (rightTop.x > unbentTop.x, c.kind == TabKind::mode);
}

INSTANTIATE_TEST_SUITE_P (Kinds, GlyphBend,
                          ::testing::Values (BendCase { "Mode", TabKind::mode, 1.0f }, BendCase { "Action", TabKind::action, -1.0f }),
                          caseName<BendCase>);

//==================================================================================================

struct PlacementCase
{
    const char* name;
    TabKind kind;
    float angle;
    juce::Point<float> labelMiddle; // where the middle of the label's baseline lands
};

class LinePlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P (LinePlacement, PutsTheLabelOnItsTab)
{
    const auto& c = GetParam();
    const auto placed = juce::Point<float> (labelWidth / 2.0f, 0.0f).transformedBy (linePlacement (labelWidth, tabBounds, c.angle, c.kind));
    EXPECT_NEAR (placed.x, c.labelMiddle.x, 1e-3f);
    EXPECT_NEAR (placed.y, c.labelMiddle.y, 1e-3f);
}

// A mode label's baseline lies 0.037 × 400 = 14.8 px inside the top edge, an action label's
// 0.983 × 400 = 393.2 px down before the half turn, i.e. 6.8 px inside the edge after it.
INSTANTIATE_TEST_SUITE_P (Table, LinePlacement,
                          ::testing::Values (PlacementCase { "ModeAtTwelve", TabKind::mode, 0.0f, { 200.0f, 14.8f } },
                                             PlacementCase { "ModeAtNine", TabKind::mode, 24.0f * pi / 16.0f, { 14.8f, 200.0f } },
                                             PlacementCase { "ModeAtThree", TabKind::mode, pi / 2.0f, { 385.2f, 200.0f } },
                                             PlacementCase { "ActionAtTwelve", TabKind::action, 0.0f, { 200.0f, 6.8f } },
                                             PlacementCase { "ActionAtSix", TabKind::action, pi, { 200.0f, 393.2f } }),
                          caseName<PlacementCase>);

//==================================================================================================

struct RingLabelCase
{
    const char* name;
    const char* text;
    int angleSteps; // of π/16
    TabKind kind;
};

class BentLabel : public ::testing::TestWithParam<RingLabelCase>
{
};

/** Every label of the ring, laid out in the bold face at 0.03125 × 400 = 12.5 px, lies in its
    tab's band between 90 % and 100 % of the radius, centred on the tab's angle. */
TEST_P (BentLabel, LiesInItsBandCentredOnTheTab)
{
    const auto& c = GetParam();
    const float angle = (float) c.angleSteps * pi / 16.0f;
    const auto label = bentLabel (c.text, juce::Font (getBoldTypeface()), tabBounds, angle, c.kind);

    int points = 0;
    float nearest = 1000.0f, farthest = 0.0f;
    float mostAnticlockwise = 0.0f, mostClockwise = 0.0f; // angles from the tab's angle
    for (juce::PathFlatteningIterator it (label); it.next();)
    {
        const juce::Point<float> point (it.x2, it.y2);
        nearest = juce::jmin (nearest, point.getDistanceFrom (ringCentre));
        farthest = juce::jmax (farthest, point.getDistanceFrom (ringCentre));
        const float offset = std::remainder (std::atan2 (point.x - ringCentre.x, ringCentre.y - point.y) - angle, 2.0f * pi);
        mostAnticlockwise = juce::jmin (mostAnticlockwise, offset);
        mostClockwise = juce::jmax (mostClockwise, offset);
        ++points;
    }
    ASSERT_GT (points, 10);
    EXPECT_GT (nearest, innerProportion * 199.0f);
    EXPECT_LT (farthest, 199.0f);
    EXPECT_NEAR (mostClockwise + mostAnticlockwise, 0.0f, 0.02f) << "the label's ends lie equally far either side";
}

/** The glyphs of a long label follow the circle: without the bend its ends would stand
    (L/2)² / 2r ≈ 3.6 px further out than its middle. */
TEST (BentLabel, EndsOfALongLabelStayOnTheCircle)
{
    const juce::Font font (juce::Font (getBoldTypeface()).withHeight (12.5f));
    const auto label = bentLabel ("RESONANCE", juce::Font (getBoldTypeface()), tabBounds, 0.0f, TabKind::mode);
    juce::GlyphArrangement straight;
    straight.addLineOfText (font, "RESONANCE", 0.0f, 0.0f);
    juce::Path unbent;
    straight.createPath (unbent);
    unbent.applyTransform (linePlacement (font.getStringWidthFloat ("RESONANCE"), tabBounds, 0.0f, TabKind::mode));

    const auto farthestOf = [] (const juce::Path& path) {
        float farthest = 0.0f;
        for (juce::PathFlatteningIterator it (path); it.next();)
            farthest = juce::jmax (farthest, juce::Point<float> (it.x2, it.y2).getDistanceFrom (ringCentre));
        return farthest;
    };
    EXPECT_LT (farthestOf (label) + 2.0f, farthestOf (unbent));
}

INSTANTIATE_TEST_SUITE_P (Ring, BentLabel,
                          ::testing::Values (RingLabelCase { "Envelope", "ENVELOPE", 23, TabKind::mode },
                                             RingLabelCase { "Time", "TIME", 24, TabKind::mode },
                                             RingLabelCase { "Pitch", "PITCH", 25, TabKind::mode },
                                             RingLabelCase { "Formant", "FORMANT", 26, TabKind::mode },
                                             RingLabelCase { "Volume", "VOLUME", 27, TabKind::mode },
                                             RingLabelCase { "Panorama", "PANORAMA", 28, TabKind::mode },
                                             RingLabelCase { "Cutoff", "CUTOFF", 29, TabKind::mode },
                                             RingLabelCase { "Resonance", "RESONANCE", 30, TabKind::mode },
                                             RingLabelCase { "Reverse", "REVERSE", 31, TabKind::mode },
                                             RingLabelCase { "Single", "SINGLE", 32, TabKind::mode },
                                             RingLabelCase { "ResetPar", "RESET PAR", 35, TabKind::action },
                                             RingLabelCase { "Sequence", "SEQUENCE", 37, TabKind::action },
                                             RingLabelCase { "Spoolview", "SPOOLVIEW", 39, TabKind::action },
                                             RingLabelCase { "Edit", "EDIT", 41, TabKind::action },
                                             RingLabelCase { "ResetAll", "RESET ALL", 43, TabKind::action }),
                          caseName<RingLabelCase>);
} // namespace

namespace
{
using namespace TabGeometry;

//==================================================================================================

// The ring's extent of a path: a point either side of the angle, seen from the centre.
TEST (AngularExtent, SpansThePointsSeenFromTheCentre)
{
    juce::Path path;
    path.startNewSubPath (polar (150.0f, pi / 2.0f - 0.1f));
    path.lineTo (polar (180.0f, pi / 2.0f + 0.25f));
    const auto extent = angularExtent (path, ringCentre, pi / 2.0f);
    EXPECT_NEAR (extent.getStart(), -0.1f, 1e-4f);
    EXPECT_NEAR (extent.getEnd(), 0.25f, 1e-4f);
    EXPECT_TRUE (angularExtent (juce::Path(), ringCentre, 0.0f).isEmpty());
}

struct FitCase
{
    const char* name;
    const char* text;
    int angleSteps; // of π/16
    TabKind kind;
    float reach; // on either side, radians
    bool keepsTheFullHeight;
};

class FittedLabel : public ::testing::TestWithParam<FitCase>
{
};

// A label fitted into its tab's reach lies inside the share of it that labels take, centred on the
// angle and in the ring's band; one that fits at the full label height is left as it was.
TEST_P (FittedLabel, LiesWithinItsShareOfTheReach)
{
    const auto& c = GetParam();
    const float angle = (float) c.angleSteps * pi / 16.0f;
    const juce::Font face (getBoldTypeface());
    const auto label = fittedLabel (c.text, face, tabBounds, angle, c.kind, { -c.reach, c.reach });

    const auto extent = angularExtent (label, ringCentre, angle);
    EXPECT_GE (extent.getStart(), -labelReachProportion * c.reach);
    EXPECT_LE (extent.getEnd(), labelReachProportion * c.reach);
    EXPECT_NEAR (extent.getStart() + extent.getEnd(), 0.0f, 0.01f);

    const auto full = bentLabel (c.text, face, tabBounds, angle, c.kind);
    EXPECT_EQ (label.getBounds() == full.getBounds(), c.keepsTheFullHeight);
    for (juce::PathFlatteningIterator it (label); it.next();)
    {
        const float radius = juce::Point<float> (it.x2, it.y2).getDistanceFrom (ringCentre);
        EXPECT_GT (radius, innerProportion * 199.0f);
        EXPECT_LT (radius, 199.0f);
    }
}

// On a tab of side 400: mode tabs π/16 apart reach π/32 either side, action tabs half the segment.
INSTANTIATE_TEST_SUITE_P (Ring, FittedLabel,
                          ::testing::Values (FitCase { "LongModeLabel", "RESONANCE", 30, TabKind::mode, pi / 32.0f, false },
                                             FitCase { "ShortModeLabel", "PAN", 28, TabKind::mode, pi / 32.0f, true },
                                             FitCase { "ActionLabel", "SEQUENCE", 37, TabKind::action, segmentWidth / 2.0f, true },
                                             FitCase { "LongLabelAcrossTwoPi", "ENVELOPE", 32, TabKind::mode, pi / 32.0f, false }),
                          caseName<FitCase>);

// Letters are narrowed before the label gets lower: a label that needs a little room keeps its
// height; one that needs much is narrowed no further than the limit and then made lower.
TEST (FittedLabel, NarrowsTheLettersBeforeTheLabelGetsLower)
{
    const juce::Font face (getBoldTypeface());
    const auto heightOf = [&] (const char* text) {
        const auto label = fittedLabel (text, face, tabBounds, 0.0f, TabKind::mode, { -pi / 32.0f, pi / 32.0f });
        return label.getBounds().getHeight();
    };
    const float fullHeight = bentLabel ("TIME", face, tabBounds, 0.0f, TabKind::mode).getBounds().getHeight();
    EXPECT_NEAR (heightOf ("TIME"), fullHeight, 0.5f);
    EXPECT_LT (heightOf ("RESONANCE"), fullHeight - 0.5f);
    EXPECT_GT (heightOf ("RESONANCE"), fullHeight * 0.5f);
}
} // namespace

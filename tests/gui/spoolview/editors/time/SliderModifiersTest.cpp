/*
 * Checks the two mappings between a parameter's value and a proportion of the track from 0 to 1.
 * LinearModifier puts the default at 0.5 and runs a straight line to either end; RasteredModifier
 * spreads a list of choices over equal steps and snaps in both directions. The tables run pairs
 * through both directions, and the single tests take the edges: values off the track, a default at
 * an end, rounding and an empty list. The modifiers are plain values built in place, so neither a
 * component nor a message loop is involved.
 */
#include "gui/spoolview/editors/time/SliderModifiers.h"

#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

namespace
{
using namespace SliderModifiers;

using vendril::test::caseName;
using vendril::test::operator<<;

//==================================================================================================

struct LinearCase
{
    const char* name;
    // Built from minimum, maximum and default, in this order.
    LinearModifier modifier;
    float value;
    float proportion;
};

class Linear : public ::testing::TestWithParam<LinearCase>
{
};

/** Each case is a pair that lies on the track: the value maps to the proportion and back. */
TEST_P (Linear, MapsValueAndProportionBothWays)
{
    const auto& c = GetParam();
    EXPECT_NEAR (c.modifier.toProportion (c.value), c.proportion, 1e-6f);
    EXPECT_NEAR (c.modifier.fromProportion (c.proportion), c.value, 1e-5f);
}

/** A tempo range 0.5 … 4 around 1: each half is linear on its own, so a quarter of the track is
    half-way between minimum and default while three quarters is half-way between default and
    maximum. */
const LinearModifier asymmetric { 0.5f, 4.0f, 1.0f };

// On the upper half 2.5 is (2.5 - 1) / 3 = 0.5 of the way, so it lands at 0.5 + 0.25 = 0.75. On
// the lower half 0.75 is (0.75 - 0.5) / 0.5 = 0.5 of the way and lands at 0.25.
INSTANTIATE_TEST_SUITE_P (Table, Linear,
                          ::testing::Values (LinearCase { "DefaultInTheMiddle", asymmetric, 1.0f, 0.5f },
                                             LinearCase { "MinimumAtTheLeftEnd", asymmetric, 0.5f, 0.0f },
                                             LinearCase { "MaximumAtTheRightEnd", asymmetric, 4.0f, 1.0f },
                                             LinearCase { "LowerHalfIsItsOwnLine", asymmetric, 0.75f, 0.25f },
                                             LinearCase { "UpperHalfIsItsOwnLine", asymmetric, 2.5f, 0.75f },
                                             LinearCase { "SymmetricRange", LinearModifier { -1.0f, 1.0f, 0.0f }, -0.5f, 0.25f },
                                             LinearCase { "FineFactorRange", LinearModifier { 0.9f, 1.1f, 1.0f }, 1.05f, 0.75f }),
                          caseName<LinearCase>);

TEST (LinearEdges, ValuesOutsideTheRangeStayOnTheTrack)
{
    EXPECT_EQ (asymmetric.toProportion (0.1f), 0.0f);
    EXPECT_EQ (asymmetric.toProportion (9.0f), 1.0f);
}

// With the default at an end, one half of the track covers no values, and dividing by its width
// would be a division by zero. That whole half stands for the default: with the default at the
// maximum 2, a proportion of 0.8 gives 2. The other half keeps its line, so 1 lies at 0.25 there
// and at 0.75 in the mirrored case.
TEST (LinearEdges, DefaultAtAnEndStillSitsInTheMiddle)
{
    const LinearModifier defaultAtMaximum { 0.0f, 2.0f, 2.0f };
    EXPECT_EQ (defaultAtMaximum.toProportion (2.0f), 0.5f);
    EXPECT_NEAR (defaultAtMaximum.toProportion (1.0f), 0.25f, 1e-6f);
    EXPECT_EQ (defaultAtMaximum.fromProportion (0.8f), 2.0f);

    const LinearModifier defaultAtMinimum { 0.0f, 2.0f, 0.0f };
    EXPECT_EQ (defaultAtMinimum.toProportion (0.0f), 0.5f);
    EXPECT_NEAR (defaultAtMinimum.toProportion (1.0f), 0.75f, 1e-6f);
    EXPECT_EQ (defaultAtMinimum.fromProportion (0.2f), 0.0f);
}

//==================================================================================================

juce::Array<double> nineFactors()
{
    return { 0.125, 0.25, 0.5, 0.6666666865348816, 1.0, 1.5, 2.0, 4.0, 8.0 };
}

struct RasteredCase
{
    const char* name;
    juce::Array<double> choices;
    // Not simply one less than the number of choices: nine choices make 8 steps, four make 4 and
    // one makes 0. This keeps the choice at index steps / 2 in the middle of the track.
    int steps;
    float value;
    float proportion;
    // Differs from the value above when that is not a choice itself, as with 3.2, which comes back
    // as 4.
    float valueAtProportion;
};

class Rastered : public ::testing::TestWithParam<RasteredCase>
{
};

// The way back starts from the expected proportion, not from the computed one, so an error in one
// direction does not hide or cause one in the other.
TEST_P (Rastered, SnapsToTheChoiceGrid)
{
    const auto& c = GetParam();
    const RasteredModifier modifier { c.choices };
    EXPECT_EQ (modifier.steps(), c.steps);
    EXPECT_NEAR (modifier.toProportion (c.value), c.proportion, 1e-6f);
    EXPECT_FLOAT_EQ (modifier.fromProportion (c.proportion), c.valueAtProportion);
}

const juce::Array<double> fourTempos { 0.5, 1.0, 2.0, 4.0 };

// A choice lies at its index divided by the steps: 2 of the four tempos at 2/4, and 4 at 3/4,
// short of the right end. The value 3 is equally far from 2 and 4 and takes the lower, index 6 of
// 8. A single choice has no steps to divide by and sits at 0.5.
INSTANTIATE_TEST_SUITE_P (
    Table, Rastered,
    ::testing::Values (RasteredCase { "NineChoicesOneInTheMiddle", nineFactors(), 8, 1.0f, 0.5f, 1.0f },
                       RasteredCase { "NineChoicesFirstAtTheLeftEnd", nineFactors(), 8, 0.125f, 0.0f, 0.125f },
                       RasteredCase { "NineChoicesLastAtTheRightEnd", nineFactors(), 8, 8.0f, 1.0f, 8.0f },
                       RasteredCase { "BetweenChoicesGoesToTheNearer", nineFactors(), 8, 3.2f, 0.875f, 4.0f },
                       RasteredCase { "TieGoesToTheLowerChoice", nineFactors(), 8, 3.0f, 0.75f, 2.0f },
                       RasteredCase { "OutsideTheChoicesGoesToTheEnd", nineFactors(), 8, 20.0f, 1.0f, 8.0f },
                       RasteredCase { "EvenCountMiddleChoice", fourTempos, 4, 2.0f, 0.5f, 2.0f },
                       RasteredCase { "EvenCountFirstChoice", fourTempos, 4, 0.5f, 0.0f, 0.5f },
                       RasteredCase { "EvenCountLastChoiceShortOfTheEnd", fourTempos, 4, 4.0f, 0.75f, 4.0f },
                       RasteredCase { "SingleChoiceInTheMiddle", juce::Array<double> { 3.0 }, 0, 3.0f, 0.5f, 3.0f }),
    caseName<RasteredCase>);

// The proportion times 8 steps is rounded to an index: 0.49 gives 3.92 and 0.56 gives 4.48, both
// index 4; 0.5625 gives exactly 4.5 and goes up to 5; 0.0624 gives 0.4992 and stays at 0.
TEST (RasteredGrid, ProportionsRoundToTheNearestStep)
{
    const RasteredModifier modifier { nineFactors() };
    EXPECT_FLOAT_EQ (modifier.fromProportion (0.49f), 1.0f);
    EXPECT_FLOAT_EQ (modifier.fromProportion (0.56f), 1.0f);
    EXPECT_FLOAT_EQ (modifier.fromProportion (0.5625f), 1.5f); // half a step rounds upwards
    EXPECT_FLOAT_EQ (modifier.fromProportion (0.0624f), 0.125f);
}

/** With an even count the right end of the track is step k, one past the last choice: it still
    gives the last choice, never a value outside the list. */
TEST (RasteredGrid, EvenCountRightEndGivesTheLastChoice)
{
    const RasteredModifier even { fourTempos };
    EXPECT_FLOAT_EQ (even.fromProportion (1.0f), 4.0f); // step 4 of four choices
    // 0.87 × 4 = 3.48 rounds to index 3, the last choice, and 0.62 × 4 = 2.48 below rounds to
    // index 2.
    EXPECT_FLOAT_EQ (even.fromProportion (0.87f), 4.0f);
    EXPECT_FLOAT_EQ (even.fromProportion (0.75f), 4.0f);
    EXPECT_FLOAT_EQ (even.fromProportion (0.62f), 2.0f);
}

// Unclamped, -0.2 × 8 and 1.3 × 8 would round to the indices -2 and 10, both outside the list of
// nine.
TEST (RasteredGrid, ProportionsOffTheTrackStayOnTheChoices)
{
    const RasteredModifier modifier { nineFactors() };
    EXPECT_FLOAT_EQ (modifier.fromProportion (-0.2f), 0.125f);
    EXPECT_FLOAT_EQ (modifier.fromProportion (1.3f), 8.0f);
}

// An empty list has no value to give, so -1 stands in for one, while the thumb still gets a place
// in the middle.
TEST (RasteredGrid, NoChoicesGiveMinusOne)
{
    const RasteredModifier none {};
    EXPECT_EQ (none.steps(), 0);
    EXPECT_EQ (none.toProportion (1.0f), 0.5f);
    EXPECT_EQ (none.fromProportion (0.5f), -1.0f);
}
} // namespace

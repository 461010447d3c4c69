/*
 * Runs tables of cases through the automation normalizers, which map a parameter's value to the
 * host's range of 0 to 1 and back. A shared fixture builds the normalizer each case asks for,
 * together with the parameters that some of them are constructed from. One table checks single
 * conversions, with out-of-range and NaN input among them, and another checks which ranges
 * canNormalize() accepts. Two further tests cover the ratio that the logarithmic normalizer takes
 * at construction.
 */
#include "framework/lib/automation/BoolAutomationNormalizer.h"
#include "framework/lib/automation/ChoiceAutomationNormalizer.h"
#include "framework/lib/automation/LinearAutomationNormalizer.h"
#include "framework/lib/automation/LogarithmicAutomationNormalizer.h"
#include "framework/lib/automation/SqrtAutomationNormalizer.h"
#include "framework/lib/parameters/ParameterTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace hrbControllableAPI;
using namespace hrbControllableLib;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

enum class Kind
{
    linear,
    // The linear normalizer constructed with a snap width of 0.02 around the middle.
    linearSnapping,
    logarithmic,
    sqrt,
    boolean,
    choices1248,
    oneChoice,
    noChoices
};

enum class Direction
{
    toHost,
    fromHost
};

struct NormalizerCase
{
    const char* name;
    Kind kind;
    Direction direction;
    // For toHost the input is a parameter value and the expected result lies in 0 to 1; for
    // fromHost it is the other way round. The limits are passed to the conversion call and do not
    // change the fixture's parameters.
    double input, minimum, maximum, expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo (const NormalizerCase& c, std::ostream* stream)
{
    *stream << c.name;
}

/** Builds the normalizer of a case, with the parameters the logarithmic and choice kinds read:
    a double from 20 to 20000, and one with the choices of the case. */
class NormalizerFixture
{
protected:
    std::unique_ptr<AutomationNormalizer> make (Kind kind)
    {
        switch (kind)
        {
            case Kind::linear: return std::make_unique<LinearAutomationNormalizer>();
            case Kind::linearSnapping: return std::make_unique<LinearAutomationNormalizer> (0.02f);
            case Kind::logarithmic: return std::make_unique<LogarithmicAutomationNormalizer> (*frequency);
            case Kind::sqrt: return std::make_unique<SqrtAutomationNormalizer>();
            case Kind::boolean: return std::make_unique<BoolAutomationNormalizer>();
            case Kind::choices1248: return choicesOf ({ 1.0, 2.0, 4.0, 8.0 });
            case Kind::oneChoice: return choicesOf ({ 5.0 });
            case Kind::noChoices: return choicesOf ({});
        }

        // Each enumerator returns above, so this is reached only by a value outside the enum.
        return nullptr;
    }

    // The parameters are created by their member initializers before this body runs. The limits
    // are set here, ahead of any make(), so that a logarithmic normalizer finds the ratio 20000 /
    // 20 = 1000 when it is constructed.
    NormalizerFixture()
    {
        frequency->getMinimum()->setFromDouble (20.0);
        frequency->getMaximum()->setFromDouble (20000.0);
    }

    // Appends to the fixture's selector and does not clear it, so a second call on the same
    // fixture would add to the first list. GoogleTest creates a new fixture for each case, and
    // each case calls make() once.
    std::unique_ptr<AutomationNormalizer> choicesOf (std::initializer_list<double> values)
    {
        for (const double value : values)
            selector->getChoices()->addDouble (value);

        return std::make_unique<ChoiceAutomationNormalizer> (*selector);
    }

    ParameterDefPtr frequency = ParameterTypes::floatType().createParameter ("frequency");
    ParameterDefPtr selector = ParameterTypes::floatType().createParameter ("selector");
};

class NormalizerTable : public NormalizerFixture, public ::testing::TestWithParam<NormalizerCase>
{
};

TEST_P (NormalizerTable, MapsTheValue)
{
    const auto& c = GetParam();
    const auto normalizer = make (c.kind);

    if (c.direction == Direction::toHost)
    {
        const float normalized = normalizer->toNormalized (c.input, c.minimum, c.maximum);
        EXPECT_FLOAT_EQ (normalized, static_cast<float> (c.expected));
        // A NaN fails both comparisons, so this also rejects a result that is not a number.
        EXPECT_TRUE (normalized >= 0.0f && normalized <= 1.0f) << normalized;
    }
    else
    {
        const double value = normalizer->fromNormalized (static_cast<float> (c.input), c.minimum, c.maximum);
        // The host value passes through a float, which shifts 0.53 by at most about 3e-8. Over a
        // range of 100 that is about 3e-6, well within the tolerance.
        EXPECT_NEAR (value, c.expected, 1e-4);
    }
}

// Snapping: 0.51 is within 0.02 of 0.5 and gives 50, while 0.53 is not and gives 53. Logarithmic:
// the middle is the square root of 20 * 20000, about 632.46. Square root: 25 of 100 gives sqrt
// (0.25) = 0.5, and 0.5 * 0.5 * 100 leads back to 25. Choices: 1, 2, 4, 8 lie at index / 3, so 4
// maps to 2/3, and 5 takes the choice below it. From the host, 0.2 * 3 = 0.6 rounds to index 1,
// the value 2; 0.5 * 3 = 1.5 is a tie and goes to index 2, the value 4.
const NormalizerCase normalizerCases[] = {
    { "LinearSnapsNearTheMiddle", Kind::linearSnapping, Direction::fromHost, 0.51, 0.0, 100.0, 50.0 },
    { "LinearDoesNotSnapBeyondTheWidth", Kind::linearSnapping, Direction::fromHost, 0.53, 0.0, 100.0, 53.0 },
    { "LinearWithoutWidthSnapsOnlyTheMiddle", Kind::linear, Direction::fromHost, 0.51, 0.0, 100.0, 51.0 },
    { "LinearToHost", Kind::linear, Direction::toHost, 25.0, 0.0, 100.0, 0.25 },
    { "LinearBelowRangeIsZero", Kind::linear, Direction::toHost, -5.0, 0.0, 100.0, 0.0 },
    { "LinearAboveRangeIsOne", Kind::linear, Direction::toHost, 150.0, 0.0, 100.0, 1.0 },
    { "LinearNotANumberIsZero", Kind::linear, Direction::toHost, nan, 0.0, 100.0, 0.0 },
    { "LinearHostAboveOneIsTheMaximum", Kind::linear, Direction::fromHost, 1.5, 0.0, 100.0, 100.0 },
    { "LinearHostBelowZeroIsTheMinimum", Kind::linear, Direction::fromHost, -0.5, 0.0, 100.0, 0.0 },
    { "LinearHostNotANumberIsTheMinimum", Kind::linear, Direction::fromHost, nan, 10.0, 100.0, 10.0 },
    { "LinearEqualLimitsGiveZero", Kind::linear, Direction::toHost, 5.0, 5.0, 5.0, 0.0 },
    { "LinearEqualLimitsGiveTheLimit", Kind::linear, Direction::fromHost, 0.7, 5.0, 5.0, 5.0 },
    { "LinearInfiniteLimitGivesZero", Kind::linear, Direction::toHost, 5.0, 0.0, infinity, 0.0 },
    { "LogarithmicGeometricMiddle", Kind::logarithmic, Direction::toHost, 632.455532, 20.0, 20000.0, 0.5 },
    { "LogarithmicTop", Kind::logarithmic, Direction::fromHost, 1.0, 20.0, 20000.0, 20000.0 },
    { "LogarithmicMiddle", Kind::logarithmic, Direction::fromHost, 0.5, 20.0, 20000.0, 632.455532 },
    { "LogarithmicBelowRangeIsZero", Kind::logarithmic, Direction::toHost, 10.0, 20.0, 20000.0, 0.0 },
    { "LogarithmicNegativeIsZero", Kind::logarithmic, Direction::toHost, -1.0, 20.0, 20000.0, 0.0 },
    { "LogarithmicZeroMinimumGivesZero", Kind::logarithmic, Direction::toHost, 100.0, 0.0, 20000.0, 0.0 },
    { "SqrtToHost", Kind::sqrt, Direction::toHost, 25.0, 0.0, 100.0, 0.5 },
    { "SqrtFromHost", Kind::sqrt, Direction::fromHost, 0.5, 0.0, 100.0, 25.0 },
    { "SqrtBelowRangeIsZero", Kind::sqrt, Direction::toHost, -10.0, 0.0, 100.0, 0.0 },
    { "SqrtEqualLimitsGiveZero", Kind::sqrt, Direction::toHost, 0.0, 0.0, 0.0, 0.0 },
    { "BoolTrue", Kind::boolean, Direction::toHost, 1.0, 0.0, 1.0, 1.0 },
    { "BoolAboveOneIsOne", Kind::boolean, Direction::toHost, 2.0, 0.0, 1.0, 1.0 },
    { "BoolNotANumberIsZero", Kind::boolean, Direction::toHost, nan, 0.0, 1.0, 0.0 },
    { "ChoiceMatch", Kind::choices1248, Direction::toHost, 4.0, 0.0, 0.0, 2.0 / 3.0 },
    { "ChoiceBetweenTakesTheOneBelow", Kind::choices1248, Direction::toHost, 5.0, 0.0, 0.0, 2.0 / 3.0 },
    { "ChoiceBelowTheFirstIsZero", Kind::choices1248, Direction::toHost, 0.5, 0.0, 0.0, 0.0 },
    { "ChoiceAboveTheLastIsOne", Kind::choices1248, Direction::toHost, 100.0, 0.0, 0.0, 1.0 },
    { "ChoiceWithinTolerance", Kind::choices1248, Direction::toHost, 1.000005, 0.0, 0.0, 0.0 },
    { "ChoiceNotANumberIsZero", Kind::choices1248, Direction::toHost, nan, 0.0, 0.0, 0.0 },
    { "ChoiceTieGoesToTheEvenIndex", Kind::choices1248, Direction::fromHost, 0.5, 0.0, 0.0, 4.0 },
    { "ChoiceNearest", Kind::choices1248, Direction::fromHost, 0.2, 0.0, 0.0, 2.0 },
    { "ChoiceHostAboveOneIsTheLast", Kind::choices1248, Direction::fromHost, 1.7, 0.0, 0.0, 8.0 },
    { "ChoiceHostNotANumberIsTheFirst", Kind::choices1248, Direction::fromHost, nan, 0.0, 0.0, 1.0 },
    { "OneChoiceIsZero", Kind::oneChoice, Direction::toHost, 5.0, 0.0, 0.0, 0.0 },
    { "OneChoiceAboveItIsZero", Kind::oneChoice, Direction::toHost, 7.0, 0.0, 0.0, 0.0 },
    { "OneChoiceFromAnyHostValue", Kind::oneChoice, Direction::fromHost, 0.9, 0.0, 0.0, 5.0 },
    { "NoChoicesIsZero", Kind::noChoices, Direction::toHost, 3.0, 0.0, 0.0, 0.0 },
    { "NoChoicesGivesTheMinimum", Kind::noChoices, Direction::fromHost, 0.5, -2.0, 0.0, -2.0 },
};

// The case's name becomes part of the test's name, so it must be unique within the table and
// contain no spaces.
INSTANTIATE_TEST_SUITE_P (Normalizers, NormalizerTable, ::testing::ValuesIn (normalizerCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct UsableRangeCase
{
    const char* name;
    Kind kind;
    double minimum, maximum;
    bool usable;
};

void PrintTo (const UsableRangeCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class UsableRangeTable : public NormalizerFixture, public ::testing::TestWithParam<UsableRangeCase>
{
};

// Conversions also give defined results for ranges refused here: equal linear limits map to 0 in
// the first table, yet are expected to be unusable in this one.
TEST_P (UsableRangeTable, TellsWhetherTheRangeCanBePublished)
{
    const auto& c = GetParam();
    EXPECT_EQ (make (c.kind)->canNormalize (c.minimum, c.maximum), c.usable);
}

// A descending linear range is usable, but equal limits span nothing and are not. A logarithmic
// range with a minimum of 0 is refused. Choices need at least two entries to be usable; the choice
// and bool rows pass 0 for both limits, and four choices and bool are still accepted.
const UsableRangeCase usableRangeCases[] = {
    { "LinearRange", Kind::linear, 0.0, 100.0, true },
    { "LinearDescendingRange", Kind::linear, 100.0, 0.0, true },
    { "LinearEqualLimits", Kind::linear, 5.0, 5.0, false },
    { "LinearUndefinedLimitsReadAsZero", Kind::linear, 0.0, 0.0, false },
    { "LinearNotANumber", Kind::linear, nan, 1.0, false },
    { "SqrtEqualLimits", Kind::sqrt, 1.0, 1.0, false },
    { "LogarithmicPositiveRange", Kind::logarithmic, 20.0, 20000.0, true },
    { "LogarithmicZeroMinimum", Kind::logarithmic, 0.0, 20000.0, false },
    { "ChoicesFour", Kind::choices1248, 0.0, 0.0, true },
    { "ChoicesOne", Kind::oneChoice, 0.0, 0.0, false },
    { "ChoicesNone", Kind::noChoices, 0.0, 0.0, false },
    { "Bool", Kind::boolean, 0.0, 0.0, true },
};

INSTANTIATE_TEST_SUITE_P (Normalizers, UsableRangeTable, ::testing::ValuesIn (usableRangeCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A plain fixture for tests that construct the normalizer themselves after changing the limits of
// the frequency parameter; they take no case from a table.
class LogarithmicNormalizer : public NormalizerFixture, public ::testing::Test
{
};

TEST_F (LogarithmicNormalizer, KeepsTheRatioOfItsConstruction)
{
    // Constructed before the maximum is lowered, so its ratio stays 20000 / 20 = 1000.
    const LogarithmicAutomationNormalizer normalizer (*frequency);
    frequency->getMaximum()->setFromDouble (10000.0);

    EXPECT_DOUBLE_EQ (normalizer.getRatio(), 1000.0);
    // The top of the host's range gives 20 * 1000 = 20000, although the call passes 10000 as the
    // maximum: the stored ratio decides, not that argument.
    EXPECT_NEAR (normalizer.fromNormalized (1.0f, 20.0, 10000.0), 20000.0, 1e-6);
}

TEST_F (LogarithmicNormalizer, RatioOfAZeroMinimumIsRefused)
{
    // The minimum must be 0 before the construction, since that is when the ratio is taken and
    // 20000 / 0 has no finite value.
    frequency->getMinimum()->setFromDouble (0.0);
    const LogarithmicAutomationNormalizer normalizer (*frequency);

    EXPECT_FALSE (normalizer.canNormalize (0.0, 20000.0));
    EXPECT_EQ (normalizer.toNormalized (100.0, 0.0, 20000.0), 0.0f);
    // Only a finite result is required here, not a particular one.
    EXPECT_TRUE (std::isfinite (normalizer.fromNormalized (0.5f, 0.0, 20000.0)));
}
} // namespace

/*
 * Checks a converter that shows a tempo factor as beats per minute and reads such a text back as a
 * factor. Both directions use the output tempo parameter given to the constructor: showing
 * multiplies by it, reading divides by it. The converter takes the parameter's current value at
 * each conversion, so the parameter has to outlive it.
 */
#include "player/settings/RelativeBpmConverter.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/support/ConverterText.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

struct RelativeCase
{
    const char* label;
    double outputBpm;
    double factor; // shown, or expected from the text
    const char* text;
};

class RelativeBpmTexts : public ::testing::TestWithParam<RelativeCase>
{
protected:
    // The members, and with them the converter, already exist when this body sets the tempo. That
    // works because the tempo is looked up only on converting.
    RelativeBpmTexts() { outputBpm->getValue()->setFromDouble (GetParam().outputBpm); }

    hrbControllableAPI::ParameterDefPtr outputBpm { hrbControllableLib::ParameterTypes::floatType().createParameter ("outputBpm") };
    // Declared after outputBpm, because its initialiser dereferences that pointer.
    const RelativeBpmConverter converter { *outputBpm };
};

class RelativeBpmShown : public RelativeBpmTexts
{
};

TEST_P (RelativeBpmShown, AsTheTempoAtTheOutputWithTwoDecimals)
{
    EXPECT_EQ (show (converter, GetParam().factor), GetParam().text);
}

// 125 * 0.5 is shown with both decimals as "62.50", while a whole result drops them: 90 / 3 gives
// "30". Two thirds of 100 are rounded to "66.67".
INSTANTIATE_TEST_SUITE_P (Table, RelativeBpmShown,
                          ::testing::Values (RelativeCase { "half", 125.0, 0.5, "62.50" }, RelativeCase { "whole", 120.0, 1.0, "120" },
                                             RelativeCase { "third", 90.0, 1.0 / 3.0, "30" }, RelativeCase { "twoThirds", 100.0, 2.0 / 3.0, "66.67" },
                                             RelativeCase { "quadruple", 97.5, 4.0, "390" }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

class RelativeBpmRead : public RelativeBpmTexts
{
};

TEST_P (RelativeBpmRead, AsAFactorOfTheOutputTempo)
{
    EXPECT_DOUBLE_EQ (read<double> (converter, GetParam().text), GetParam().factor);
}

// 90.5 / 181 = 0.5, with a comma or a point. A text that isn't a positive number gives the neutral
// factor 1.0, and so does an output tempo of 0, by which nothing can be divided.
INSTANTIATE_TEST_SUITE_P (Table, RelativeBpmRead,
                          ::testing::Values (RelativeCase { "decimalComma", 181.0, 0.5, "90,5" }, RelativeCase { "decimalPoint", 181.0, 0.5, "90.5" },
                                             RelativeCase { "double", 100.0, 2.0, "200" }, RelativeCase { "word", 120.0, 1.0, "abc" },
                                             RelativeCase { "empty", 120.0, 1.0, "" }, RelativeCase { "negative", 120.0, 1.0, "-60" },
                                             RelativeCase { "zero", 120.0, 1.0, "0" }, RelativeCase { "outputStopped", 0.0, 1.0, "90" }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (RelativeBpmConverter, FollowsTheOutputTempoAsItChanges)
{
    auto outputBpm = hrbControllableLib::ParameterTypes::floatType().createParameter ("outputBpm");
    const RelativeBpmConverter converter (*outputBpm);
    // Set after the converter was made: 1.5 * 100 = 150, and at 140 the same factor gives 210.
    // Reading follows too, with 70 / 140 = 0.5.
    outputBpm->getValue()->setFromDouble (100.0);
    EXPECT_EQ (show (converter, 1.5), "150");
    outputBpm->getValue()->setFromDouble (140.0);
    EXPECT_EQ (show (converter, 1.5), "210");
    EXPECT_DOUBLE_EQ (read<double> (converter, "70"), 0.5);
}
} // namespace

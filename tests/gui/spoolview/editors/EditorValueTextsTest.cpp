/*
 * Pins the exact text that the editors' formatting functions produce for a value, including sign,
 * unit, rounding and number of decimals. A case carries the function along with its input and
 * expected text, so a single test body serves formatters of different kinds.
 */
#include "gui/spoolview/editors/EditorValueTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct TextCase
{
    const char* name;
    // A std::function lets the table hold the named formatters and the reverseText lambda side by
    // side.
    std::function<juce::String (double)> text;
    double value;
    const char* expected;
};

std::ostream& operator<< (std::ostream& out, const TextCase& c)
{
    return out << c.name;
}

class ValueText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (ValueText, ReadsAsTheEditorShowsIt)
{
    EXPECT_EQ (GetParam().text (GetParam().value), juce::String (GetParam().expected));
}

using namespace EditorValueTexts;

// Turns the flag's number into the bool that direction is given, so that it fits the signature of
// the other formatters.
const auto reverseText = [] (double v) { return direction (v > 0.5); };

// Rounding differs between formatters: percentages round (50.6 to 51%), while signedInteger and
// hertz cut off the decimals (-12.7 to -12, 1234.9 to 1234). Zero is "+0" for signedInteger but
// "0" for semitones. Gains below 0.001 read as -inf, and 0.001 itself is still shown, as 20 *
// log10(0.001) = -60. The milliseconds cases count samples at 44100 per second, so 70.56 / 44.1 =
// 1.6 becomes 2ms.
INSTANTIATE_TEST_SUITE_P (
    Texts, ValueText,
    ::testing::Values (TextCase { "PercentRounds", percentOfNormalized, 0.506, "51%" },
                       TextCase { "PercentOfNothing", percentOfNormalized, 0.0, "0%" },
                       TextCase { "PercentFull", percentOfNormalized, 1.0, "100%" },
                       TextCase { "FactorTwoDecimals", factor, 1.5, "1.50x" },
                       TextCase { "FactorRounds", factor, 0.666, "0.67x" },
                       TextCase { "SignedPositive", signedInteger, 7.0, "+7" },
                       TextCase { "SignedZero", signedInteger, 0.0, "+0" },
                       TextCase { "SignedNegativeTruncates", signedInteger, -12.7, "-12" },
                       TextCase { "Reversed", reverseText, 1.0, "reverse" },
                       TextCase { "Forward", reverseText, 0.0, "forward" },
                       TextCase { "PanLeft", panorama, -0.25, "L25%" },
                       TextCase { "PanRight", panorama, 1.0, "R100%" },
                       TextCase { "PanMiddle", panorama, 0.0, "0%" },
                       TextCase { "PanRoundsWithoutDecimals", panorama, 0.336, "R34%" },
                       TextCase { "SilentGain", decibels, 0.000999, "-inf dB" },
                       TextCase { "QuietestShownGain", decibels, 0.001, "-60.00 dB" },
                       TextCase { "UnityGain", decibels, 1.0, "+0.00 dB" },
                       TextCase { "DoubleGain", decibels, 2.0, "+6.02 dB" },
                       TextCase { "HalfGain", decibels, 0.5, "-6.02 dB" },
                       TextCase { "FormantPercent", percentOfValue, 1.256, "126%" },
                       TextCase { "PitchUp", semitones, 3.0, "+3" },
                       TextCase { "PitchHome", semitones, 0.0, "0" },
                       TextCase { "PitchDown", semitones, -5.0, "-5" },
                       TextCase { "Cutoff", hertz, 1234.9, "1234Hz" },
                       TextCase { "Resonance", quality, 0.707, "Q=0.71" },
                       TextCase { "ResonanceWhole", quality, 2.0, "Q=2.00" },
                       TextCase { "OneSecond", milliseconds, 44100.0, "1000ms" },
                       TextCase { "RoundedMilliseconds", milliseconds, 70.56, "2ms" },
                       TextCase { "FineUp", finePitch, 0.5, "+0.50" },
                       TextCase { "FineDown", finePitch, -0.257, "-0.26" }),
    [] (const ::testing::TestParamInfo<TextCase>& tested) { return std::string (tested.param.name); });
} // namespace

/*
 * Checks the converters that show numbers with a unit and read such texts back: a general one with
 * a scale factor, one for decibels with a floor, and one that picks its decimals by size. The
 * tests go through two small helpers, one giving the text for a value and one giving the value for
 * a text. Status codes are checked directly where reading must fail.
 */
#include "framework/audio/GainDbValueConverter.h"
#include "framework/lib/converters/DecibelValueConverter.h"
#include "tests/support/ConverterText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using hrbControllableLib::DecibelValueConverter;
using hrbControllableLib::UnitAppendingConverter;

using vendril::test::read;
using vendril::test::show;

TEST (UnitAppendingConverter, ShowsScaledNumbersWithUnitAndSignAndReadsThemBackIgnoringCase)
{
    // The arguments are the unit, the decimals, whether positive numbers get a plus sign, and the
    // factor applied for display: 0.25 * 1000 is shown as +250.0 ms.
    const UnitAppendingConverter ms (" ms", 1, true, 1000.0);

    EXPECT_EQ (show (ms, 0.25), "+250.0 ms");
    EXPECT_EQ (show (ms, -0.25), "-250.0 ms");
    // Zero gets no sign, even with signs switched on.
    EXPECT_EQ (show (ms, 0.0), "0.0 ms");
    // Ints are shown without decimals, whatever the setting.
    EXPECT_EQ (show (ms, 2), "+2000 ms");
    EXPECT_DOUBLE_EQ (read<double> (ms, "250 MS"), 0.25);
    EXPECT_DOUBLE_EQ (read<double> (ms, "+250.0 ms"), 0.25);
    // Dividing by the factor gives 2.6, which rounds to 3 for an int.
    EXPECT_EQ (read<int> (ms, "2600 ms"), 3);
    // The unit is optional, but the factor still applies.
    EXPECT_DOUBLE_EQ (read<double> (ms, "125"), 0.125);

    const UnitAppendingConverter percent ("%", 0, false, 100.0);
    EXPECT_EQ (show (percent, 0.505), "50%");
    EXPECT_EQ (show (percent, 1), "100%");
}

// Reading divides by the factor, so with 0 there is no answer and the status has to be non-zero.
// Showing multiplies and still works: 3 * 0 is 0.0.
TEST (UnitAppendingConverter, AZeroFactorRefusesToReadTexts)
{
    const UnitAppendingConverter broken ("x", 1, false, 0.0);
    double number = 7.0;
    int whole = 7;
    EXPECT_NE (broken.convert (juce::String ("3x"), number), 0);
    EXPECT_NE (broken.convert (juce::String ("3x"), whole), 0);
    EXPECT_EQ (show (broken, 3.0), "0.0x");
}

TEST (DecibelValueConverter, ShowsTheFloorAsMinusInfinity)
{
    const DecibelValueConverter db (-60.0, 1);

    EXPECT_EQ (show (db, -60.0), "-inf dB");
    // Values below the floor look the same as the floor itself.
    EXPECT_EQ (show (db, -80.0), "-inf dB");
    EXPECT_EQ (show (db, -80), "-inf dB");
    EXPECT_EQ (show (db, 3.0), "+3.0 dB");
    EXPECT_EQ (show (db, -6.0), "-6.0 dB");
    EXPECT_EQ (show (db, 6), "+6 dB");
    // NaN does not compare as at or below the floor, so it must not turn into minus infinity.
    EXPECT_EQ (show (db, std::numeric_limits<double>::quiet_NaN()), "nan dB");
    // Minus infinity reads back as the floor, so a value such as -80 does not survive the trip
    // through text.
    EXPECT_DOUBLE_EQ (read<double> (db, "-inf"), -60.0);
    EXPECT_DOUBLE_EQ (read<double> (db, "-infinity dB"), -60.0);
    EXPECT_EQ (read<int> (db, "-inf dB"), -60);
    EXPECT_DOUBLE_EQ (read<double> (db, "+3.5 dB"), 3.5);
}

struct GainCase
{
    double db;
    const char* text;
};

class GainDbTexts : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (GainDbTexts, ShowOneDecimalBelowTenAndWholeDecibelsAbove)
{
    const hrbControllableAudio::GainDbValueConverter gain;
    EXPECT_EQ (show (gain, GetParam().db), GetParam().text);
}

// The number of decimals is chosen before rounding: 9.96 is below ten, keeps one decimal and so
// becomes +10.0, while -10 itself is shown whole. The size counts, not the sign.
INSTANTIATE_TEST_SUITE_P (Table, GainDbTexts,
                          ::testing::Values (GainCase { 3.0, "+3.0dB" }, GainCase { 12.4, "+12dB" },
                                             GainCase { -6.02, "-6.0dB" }, GainCase { 0.0, "0.0dB" },
                                             GainCase { -10.0, "-10dB" }, GainCase { 9.96, "+10.0dB" }));

TEST (GainDbValueConverter, ReadsTheNumberBeforeTheUnit)
{
    const hrbControllableAudio::GainDbValueConverter gain;
    EXPECT_DOUBLE_EQ (read<double> (gain, "+3.0dB"), 3.0);
    // The unit may be missing or, as in the next check, follow a space.
    EXPECT_DOUBLE_EQ (read<double> (gain, "-12"), -12.0);
    EXPECT_DOUBLE_EQ (read<double> (gain, "-4.5 dB"), -4.5);
}
} // namespace

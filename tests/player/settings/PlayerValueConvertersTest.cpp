/*
 * Checks the converters that turn the player's settings into display text and read such text back.
 * Most of it is tables: show sends a value through a converter, read sends a text, and each row
 * holds the expected outcome. Other tests attach a converter to a real parameter and set it from
 * text, to see how the converter and the parameter's range work together. There a status of 0
 * means that the text was accepted, and any other that it was refused and the old value kept.
 */
#include "framework/lib/parameters/ParameterTypes.h"
#include "player/settings/GigaByteValueConverter.h"
#include "player/settings/GuiWidthValueConverter.h"
#include "player/settings/OutputBpmConverter.h"
#include "player/settings/OutputBusValueConverter.h"
#include "player/settings/SnapModeValueConverter.h"
#include "player/settings/TooltipDelayValueConverter.h"
#include "tests/support/ConverterText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The int limits serve both as inputs that would overflow in careless arithmetic and as the
// results expected from numbers too large for an int.
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

using vendril::test::read;
using vendril::test::show;

// The fields stand in the direction of the conversion: value then text here, text then value in
// ReadCase.
template <typename Number>
struct ShowCase
{
    Number value;
    const char* text;
};

template <typename Number>
struct ReadCase
{
    const char* text;
    Number value;
};

// GoogleTest accepts only letters, digits and underscores in these names, while the texts contain
// spaces, slashes or nothing at all, so the row's index is used: the first row is Case0. A row put
// in the middle renames those after it.
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return "Case" + std::to_string (info.index);
}

//==============================================================================
class OutputBpmTexts : public ::testing::TestWithParam<ShowCase<double>>
{
};

TEST_P (OutputBpmTexts, ShowOneDecimalWithoutATrailingZero)
{
    const OutputBpmConverter converter;
    EXPECT_EQ (show (converter, GetParam().value), GetParam().text);
}

// The value is rounded to one decimal before a zero is dropped: 120.04 becomes 120.0 and then
// "120", and 99.96 becomes "100". Only the zero after the decimal point goes; the zeros of 100
// stay.
INSTANTIATE_TEST_SUITE_P (Table, OutputBpmTexts,
                          ::testing::Values (ShowCase<double> { 120.0, "120" }, ShowCase<double> { 120.04, "120" },
                                             ShowCase<double> { 120.06, "120.1" }, ShowCase<double> { 97.5, "97.5" },
                                             ShowCase<double> { 99.96, "100" }, ShowCase<double> { 100.0, "100" }),
                          caseName<ShowCase<double>>);

// Only the way from double to text is special in this converter. Reading a text and showing an int
// have to work as they do without it.
TEST (OutputBpmConverter, LeavesTheOtherConversionsAsTheDefault)
{
    const OutputBpmConverter converter;
    EXPECT_DOUBLE_EQ (read<double> (converter, "97.5"), 97.5);
    // The literal is an int, so this takes the conversion from int and not the one from double
    // tested above.
    EXPECT_EQ (show (converter, 120), "120");
}

//==============================================================================
class OutputBusTexts : public ::testing::TestWithParam<ShowCase<int>>
{
};

// Bus b has the channels 2b + 1 and 2b + 2, counted from one: bus 3 gives 7 and 8. In the row for
// intMin the double hyphen is the separator followed by a minus sign.
TEST_P (OutputBusTexts, NameTheBusByItsTwoChannels)
{
    const OutputBusValueConverter converter;
    EXPECT_EQ (show (converter, GetParam().value), GetParam().text);
}

// The extremes would overflow 2b + 2 in int arithmetic.
INSTANTIATE_TEST_SUITE_P (Table, OutputBusTexts,
                          ::testing::Values (ShowCase<int> { 0, "Output 1-2" }, ShowCase<int> { 3, "Output 7-8" },
                                             ShowCase<int> { 15, "Output 31-32" },
                                             ShowCase<int> { intMax, "Output 4294967295-4294967296" },
                                             ShowCase<int> { intMin, "Output -4294967295--4294967294" }),
                          caseName<ShowCase<int>>);

//==============================================================================
class GigaByteShown : public ::testing::TestWithParam<ShowCase<double>>
{
};

// Unlike the output tempo, a size keeps its decimal zero: 4.0 is shown as "4.0 GB".
TEST_P (GigaByteShown, WithOneDecimalAndTheUnit)
{
    const GigaByteValueConverter converter;
    EXPECT_EQ (show (converter, GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P (Table, GigaByteShown,
                          ::testing::Values (ShowCase<double> { 4.0, "4.0 GB" }, ShowCase<double> { 2.5, "2.5 GB" },
                                             ShowCase<double> { 0.5, "0.5 GB" }, ShowCase<double> { 10.0, "10.0 GB" }),
                          caseName<ShowCase<double>>);

class GigaByteRead : public ::testing::TestWithParam<ReadCase<double>>
{
};

TEST_P (GigaByteRead, WithOrWithoutTheUnitAndWithADecimalComma)
{
    const GigaByteValueConverter converter;
    const double value = read<double> (converter, GetParam().text);
    EXPECT_DOUBLE_EQ (value, GetParam().value) << GetParam().text;
}

// A comma is a decimal point and not a thousands separator, so "1,000.5 GB" reads as 1.0. The unit
// may be missing or in any of the cases shown. Text without a number gives 0.0, as do "nan" and
// "inf". A negative size is passed on as it is, since limits are a matter for the parameter.
INSTANTIATE_TEST_SUITE_P (Table, GigaByteRead,
                          ::testing::Values (ReadCase<double> { "4.0 GB", 4.0 }, ReadCase<double> { " 2,5 gb ", 2.5 },
                                             ReadCase<double> { "1.5 GB", 1.5 }, ReadCase<double> { "x", 0.0 },
                                             ReadCase<double> { "3", 3.0 }, ReadCase<double> { "2,5 Gb", 2.5 },
                                             ReadCase<double> { "1,000.5 GB", 1.0 }, ReadCase<double> { "", 0.0 },
                                             ReadCase<double> { "nan GB", 0.0 }, ReadCase<double> { "inf", 0.0 },
                                             ReadCase<double> { "-2 GB", -2.0 }),
                          caseName<ReadCase<double>>);

TEST (GigaByteValueConverter, AHugeNumberReadsAsInfinityWhichTheRangeLimits)
{
    const GigaByteValueConverter converter;
    // 1e999 exceeds the largest double and becomes infinity, whereas the word "inf" reads as 0.0.
    // Infinity can still be compared with a maximum, so the range is able to limit it.
    EXPECT_EQ (read<double> (converter, "1e999 GB"), std::numeric_limits<double>::infinity());

    auto size = hrbControllableLib::ParameterTypes::floatType().createParameter ("size");
    size->setValueConverter (new GigaByteValueConverter());
    // The range does the limiting in the checks below; the converter knows nothing of 0.5 or 10.0.
    size->getMinimum()->setFromDouble (0.5);
    size->getMaximum()->setFromDouble (10.0);

    ASSERT_EQ (size->getValue()->setFromString ("1e999 GB"), 0);
    EXPECT_EQ (size->getValue()->getAsDouble(), 10.0);
    // The converter makes this 0.0, which the minimum then raises to 0.5.
    ASSERT_EQ (size->getValue()->setFromString ("nan GB"), 0);
    EXPECT_EQ (size->getValue()->getAsDouble(), 0.5) << "a NaN would pass the range unclamped";
}

//==============================================================================
class GuiWidthShown : public ::testing::TestWithParam<ShowCase<int>>
{
};

TEST_P (GuiWidthShown, ByName)
{
    const GuiWidthValueConverter converter;
    EXPECT_EQ (show (converter, GetParam().value), GetParam().text);
}

// Only the three exact widths have names. Any other number, such as 600 or 0, is shown as
// "Custom".
INSTANTIATE_TEST_SUITE_P (Table, GuiWidthShown,
                          ::testing::Values (ShowCase<int> { 444, "Small" }, ShowCase<int> { 525, "Medium" },
                                             ShowCase<int> { 700, "Large" }, ShowCase<int> { 600, "Custom" },
                                             ShowCase<int> { 0, "Custom" }),
                          caseName<ShowCase<int>>);

class GuiWidthRead : public ::testing::TestWithParam<ReadCase<int>>
{
};

TEST_P (GuiWidthRead, ExactNamesAndTheMediumWidthForAnythingElse)
{
    const GuiWidthValueConverter converter;
    EXPECT_EQ (read<int> (converter, GetParam().text), GetParam().value) << GetParam().text;
}

// Reading doesn't reverse "Custom": a width of 600 is shown that way, but the text reads as 525.
// Upper and lower case matter, and digits aren't parsed, so "700" gives 525 although 700 is the
// width of "Large".
INSTANTIATE_TEST_SUITE_P (Table, GuiWidthRead,
                          ::testing::Values (ReadCase<int> { "Small", 444 }, ReadCase<int> { "Medium", 525 },
                                             ReadCase<int> { "Large", 700 }, ReadCase<int> { "Custom", 525 },
                                             ReadCase<int> { "large", 525 }, ReadCase<int> { "700", 525 },
                                             ReadCase<int> { "", 525 }),
                          caseName<ReadCase<int>>);

//==============================================================================
class TooltipDelayShown : public ::testing::TestWithParam<ShowCase<int>>
{
};

TEST_P (TooltipDelayShown, InMillisecondsOrSecondsOrAsDisabled)
{
    const TooltipDelayValueConverter converter;
    EXPECT_EQ (show (converter, GetParam().value), GetParam().text);
}

// Below 1000 the delay is shown in milliseconds, from there on in seconds with one decimal, and
// 4000 means disabled. 3999 is rounded to "4.0s", a text that reads back as 4000.
INSTANTIATE_TEST_SUITE_P (Table, TooltipDelayShown,
                          ::testing::Values (ShowCase<int> { 50, "50ms" }, ShowCase<int> { 999, "999ms" },
                                             ShowCase<int> { 1000, "1.0s" }, ShowCase<int> { 2500, "2.5s" },
                                             ShowCase<int> { 3999, "4.0s" }, ShowCase<int> { 4000, "(tooltips disabled)" }),
                          caseName<ShowCase<int>>);

class TooltipDelayRead : public ::testing::TestWithParam<ReadCase<int>>
{
};

// Texts from a settings file that anybody may have edited: every number is held at the int limits
// before it becomes an int (the UndefinedBehaviorSanitizer build checks that no conversion
// overflows).
TEST_P (TooltipDelayRead, ByTheirEndingHoldingNumbersAtTheIntLimits)
{
    const TooltipDelayValueConverter converter;
    EXPECT_EQ (read<int> (converter, GetParam().text), GetParam().value) << GetParam().text;
}

// "750ms" ends in "s" as well, so the longer ending has to be recognised first; taken as seconds
// it would be 750000. A text with neither ending, such as "1200" or "1.2S", gives 4000, the
// disabled value. A known ending without a usable number gives 0. Seconds are multiplied by 1000
// and rounded, so "0.0005s", half a millisecond, becomes 1.
INSTANTIATE_TEST_SUITE_P (Table, TooltipDelayRead,
                          ::testing::Values (ReadCase<int> { "4.0s", 4000 }, ReadCase<int> { "(tooltips disabled)", 4000 },
                                             ReadCase<int> { "750ms", 750 }, ReadCase<int> { "1.2s", 1200 },
                                             ReadCase<int> { "50ms", 50 }, ReadCase<int> { "2.5s", 2500 },
                                             ReadCase<int> { "1200", 4000 }, ReadCase<int> { "x", 4000 },
                                             ReadCase<int> { "", 4000 }, ReadCase<int> { "1.2S", 4000 },
                                             ReadCase<int> { "1e12s", intMax }, ReadCase<int> { "-1e12s", intMin },
                                             ReadCase<int> { "1e999s", intMax }, ReadCase<int> { "99999999999ms", intMax },
                                             ReadCase<int> { "-99999999999ms", intMin }, ReadCase<int> { "nans", 0 },
                                             ReadCase<int> { "s", 0 }, ReadCase<int> { "0.0005s", 1 }),
                          caseName<ReadCase<int>>);

TEST (TooltipDelayValueConverter, AnOutOfRangeTextEndsAtTheParametersLimits)
{
    auto delay = hrbControllableLib::ParameterTypes::intType().createParameter ("delay");
    delay->setValueConverter (new TooltipDelayValueConverter());
    delay->getMinimum()->setFromInt (50);
    // The disabled value, 4000, is also the maximum, so a delay that is too long ends up as
    // disabled tooltips.
    delay->getMaximum()->setFromInt (TooltipDelayValueConverter::disabled);

    // Two limits act in turn: the converter holds 1e15 milliseconds at the largest int, and the
    // range then brings that down to 4000. The negative text goes the same way through the
    // smallest int up to 50.
    ASSERT_EQ (delay->getValue()->setFromString ("1e12s"), 0);
    EXPECT_EQ (delay->getValue()->getAsInt(), 4000);
    ASSERT_EQ (delay->getValue()->setFromString ("-1e12s"), 0);
    EXPECT_EQ (delay->getValue()->getAsInt(), 50);
    EXPECT_EQ (delay->getValue()->getAsString(), "50ms");
}

//==============================================================================
class SnapModeShown : public ::testing::TestWithParam<ShowCase<int>>
{
};

TEST_P (SnapModeShown, AsAFractionOrOff)
{
    const SnapModeValueConverter converter;
    EXPECT_EQ (show (converter, GetParam().value), GetParam().text);
}

// 1024 is shown as "Off" and not as a fraction; the other values become the denominator of 1/n.
INSTANTIATE_TEST_SUITE_P (Table, SnapModeShown,
                          ::testing::Values (ShowCase<int> { 1024, "Off" }, ShowCase<int> { 16, "1/16" },
                                             ShowCase<int> { 1, "1/1" }, ShowCase<int> { 4, "1/4" }),
                          caseName<ShowCase<int>>);

// The value counts only where the status is 0. Rows with a refused text hold a 0 there that is
// never compared.
struct SnapReadCase
{
    const char* text;
    int status;
    int value;
};

class SnapModeRead : public ::testing::TestWithParam<SnapReadCase>
{
};

TEST_P (SnapModeRead, TheNumberAfterTheLastSlashAndRefuseWhatIsBelowOne)
{
    const SnapModeValueConverter converter;
    // No accepted row expects 77, so finding it afterwards proves that a refused text left the
    // output untouched.
    constexpr int before = 77;
    int value = before;

    // Calls convert directly, because the returned status is part of what is checked.
    EXPECT_EQ (converter.convert (juce::String (GetParam().text), value), GetParam().status) << GetParam().text;
    EXPECT_EQ (value, GetParam().status == 0 ? GetParam().value : before) << GetParam().text;
}

// The last slash decides, so "2/1/32" gives 32, and without a slash the whole text is the number,
// as in "8". Too large a number is held at the int limit and accepted. Zero, negative or missing
// numbers are refused, and so is "off", since only the exact "Off" stands for 1024.
INSTANTIATE_TEST_SUITE_P (Table, SnapModeRead,
                          ::testing::Values (SnapReadCase { "Off", 0, 1024 }, SnapReadCase { "1/16", 0, 16 },
                                             SnapReadCase { "8", 0, 8 }, SnapReadCase { "1/1", 0, 1 },
                                             SnapReadCase { "2/1/32", 0, 32 }, SnapReadCase { "1/99999999999", 0, intMax },
                                             SnapReadCase { "1/0", 1, 0 }, SnapReadCase { "1/x", 1, 0 },
                                             SnapReadCase { "off", 1, 0 }, SnapReadCase { "1/-4", 1, 0 },
                                             SnapReadCase { "", 1, 0 }, SnapReadCase { "1/", 1, 0 }),
                          caseName<SnapReadCase>);

TEST (SnapModeValueConverter, ARefusedTextLeavesTheParameterAsItWas)
{
    auto snap = hrbControllableLib::ParameterTypes::intType().createParameter ("loopSnapMode");
    snap->setValueConverter (new SnapModeValueConverter());
    // Gives the parameter a known value of 8, which the refused text below must not replace.
    ASSERT_EQ (snap->getValue()->setFromString ("1/8"), 0);

    // The converter's refusal reaches the caller as a nonzero status, so whoever sets the text can
    // tell that nothing changed.
    EXPECT_NE (snap->getValue()->setFromString ("1/x"), 0);
    EXPECT_EQ (snap->getValue()->getAsString(), "1/8");
    ASSERT_EQ (snap->getValue()->setFromString ("Off"), 0);
    EXPECT_EQ (snap->getValue()->getAsInt(), 1024);
}
} // namespace

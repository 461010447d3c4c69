/*
 * Pins down how the default converter turns texts into bools and ints and numbers into texts,
 * mostly through tables of input and expected result. Text input that makes no sense still
 * converts with status 0 and yields false or 0. The last test repeats conversions under a locale
 * with a decimal comma and restores the old locale at the end, as that setting is shared by the
 * whole process.
 */
#include "framework/lib/converters/DefaultValueConverter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace
{
using hrbControllableLib::DefaultValueConverter;

struct TextToBoolCase
{
    const char* text;
    bool expected;
};

class TextToBool : public ::testing::TestWithParam<TextToBoolCase>
{
};

TEST_P (TextToBool, AcceptsOnlyTheWholeTrueWordsInAnyCase)
{
    const DefaultValueConverter converter;
    // Starts as the opposite of the expected value, so a converter that leaves the result
    // untouched fails the test.
    bool result = ! GetParam().expected;
    EXPECT_EQ (converter.convert (juce::String (GetParam().text), result), 0);
    EXPECT_EQ (result, GetParam().expected) << GetParam().text;
}

// The match is on the text, not on its number or its trimmed form: 1.0 is accepted but 1.00 is
// not, and a leading space is enough to make true read as false.
INSTANTIATE_TEST_SUITE_P (Table, TextToBool,
                          ::testing::Values (TextToBoolCase { "true", true }, TextToBoolCase { "TRUE", true },
                                             TextToBoolCase { "Yes", true }, TextToBoolCase { "On", true },
                                             TextToBoolCase { "1", true }, TextToBoolCase { "1.0", true },
                                             TextToBoolCase { " true", false }, TextToBoolCase { "2", false },
                                             TextToBoolCase { "1.00", false }, TextToBoolCase { "", false },
                                             TextToBoolCase { "false", false }));

struct TextToIntCase
{
    const char* text;
    int expected;
};

class TextToInt : public ::testing::TestWithParam<TextToIntCase>
{
};

TEST_P (TextToInt, ReadsLeadingDigitsAndHoldsOverflowAtTheIntLimits)
{
    const DefaultValueConverter converter;
    // None of the cases expects -1, so an untouched result would show up.
    int result = -1;
    EXPECT_EQ (converter.convert (juce::String (GetParam().text), result), 0);
    EXPECT_EQ (result, GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P (Table, TextToInt,
                          ::testing::Values (TextToIntCase { "+5", 5 }, TextToIntCase { "-17", -17 },
                                             TextToIntCase { "  42abc", 42 }, TextToIntCase { "abc", 0 },
                                             TextToIntCase { "", 0 }, TextToIntCase { "3.9", 3 },
                                             TextToIntCase { "2147483647", std::numeric_limits<int>::max() },
                                             TextToIntCase { "99999999999", std::numeric_limits<int>::max() },
                                             TextToIntCase { "-2147483648", std::numeric_limits<int>::min() },
                                             TextToIntCase { "-99999999999999999999", std::numeric_limits<int>::min() }));

TEST (DefaultValueConverter, NumbersConvertAsSpecifiedWhateverTheLocale)
{
    // A host may switch the C locale to one with a decimal comma; texts must not follow it.
    const juce::String previous (std::setlocale (LC_ALL, nullptr));

    // A failed call leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the German locale is not installed";

    const DefaultValueConverter converter;
    juce::String text;
    double number = 0.0;
    bool flag = false;
    int whole = 0;

    converter.convert (3.0, text);
    EXPECT_EQ (text, "3");
    converter.convert (0.5, text);
    EXPECT_EQ (text, "0.5");
    // Six significant digits are kept, which takes 1234567 to exponent form and drops its last
    // digit.
    converter.convert (1234567.0, text);
    EXPECT_EQ (text, "1.23457e+06");
    // A parser that followed the German locale would stop at the point and read 2.
    converter.convert (juce::String ("2.75"), number);
    EXPECT_EQ (number, 2.75);
    converter.convert (-12, text);
    EXPECT_EQ (text, "-12");
    converter.convert (true, text);
    EXPECT_EQ (text, "true");

    // Exactly one half is still false; the smallest step above it used here is true.
    converter.convert (0.5, flag);
    EXPECT_FALSE (flag);
    converter.convert (0.5000001, flag);
    EXPECT_TRUE (flag);
    // Doubles round ties to even, so 2.5 goes down to 2 and 3.5 up to 4, whereas the text 3.9
    // above was cut to 3.
    converter.convert (2.5, whole);
    EXPECT_EQ (whole, 2);
    converter.convert (3.5, whole);
    EXPECT_EQ (whole, 4);
    EXPECT_EQ (converter.getUndefinedText(), "");

    // Reached even after a failed check, because EXPECT does not leave the test. The name was
    // copied into a string, as later setlocale calls may overwrite the buffer they return.
    std::setlocale (LC_ALL, previous.toRawUTF8());
}
} // namespace

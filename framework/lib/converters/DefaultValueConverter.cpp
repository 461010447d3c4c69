/*
 * Converts between bool, int, double and text in every pairing, each by an overload that writes
 * its target and returns 0. Most are a plain assignment or a library call; the rules sit in the
 * conversions that lose information, to bool and to int. Text to int goes through parseInt, which
 * derived converters can also call on a text they have cut down first.
 */
#include "framework/lib/converters/DefaultValueConverter.h"

#include <limits>

namespace hrbControllableLib
{
// Works on the characters directly and needs no length check: the terminating zero is neither
// white space, sign nor digit, so it ends both loops.
int DefaultValueConverter::parseInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const bool negative = *p == '-';

    // One sign is taken, so "+-5" stops at the second sign and gives 0.
    if (*p == '-' || *p == '+')
        ++p;

    // Accumulated as a negative number, whose range holds the int minimum.
    constexpr auto lowest = static_cast<long long> (std::numeric_limits<int>::min());
    long long value = 0;

    // Holding the value one below the int minimum at each digit keeps any number of digits from
    // overflowing the long long. "3000000000" is held at -2147483649, is negated to 2147483649,
    // and the final limit makes it 2147483647.
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmax (lowest - 1, value * 10 - (*p - '0'));

    if (! negative)
        value = -value;

    return static_cast<int> (juce::jlimit (lowest, static_cast<long long> (std::numeric_limits<int>::max()), value));
}

int DefaultValueConverter::convert (const bool& source, bool& target) const
{
    target = source;
    return 0;
}
int DefaultValueConverter::convert (const int& source, bool& target) const
{
    // Negative numbers count as true as well.
    target = source != 0;
    return 0;
}
int DefaultValueConverter::convert (const double& source, bool& target) const
{
    // Exactly 0.5 is false, the same threshold the automation handle documents for host values.
    target = source > 0.5;
    return 0;
}

int DefaultValueConverter::convert (const juce::String& source, bool& target) const
{
    // Any other text is false, without trimming: " true" and "2" are false, although the int 2
    // converts to true.
    target = source.equalsIgnoreCase ("true") || source.equalsIgnoreCase ("yes") || source.equalsIgnoreCase ("on")
             || source == "1" || source == "1.0";
    return 0;
}

int DefaultValueConverter::convert (const bool& source, int& target) const
{
    target = source ? 1 : 0;
    return 0;
}
int DefaultValueConverter::convert (const int& source, int& target) const
{
    target = source;
    return 0;
}
int DefaultValueConverter::convert (const double& source, int& target) const
{
    // Rounds where the text overload cuts off: the double 2.7 gives 3, the text "2.7" gives 2, as
    // parseInt stops at the point.
    target = juce::roundToInt (source);
    return 0;
}
int DefaultValueConverter::convert (const juce::String& source, int& target) const
{
    target = parseInt (source);
    return 0;
}

int DefaultValueConverter::convert (const bool& source, double& target) const
{
    target = source ? 1.0 : 0.0;
    return 0;
}
int DefaultValueConverter::convert (const int& source, double& target) const
{
    target = source;
    return 0;
}
int DefaultValueConverter::convert (const double& source, double& target) const
{
    target = source;
    return 0;
}
int DefaultValueConverter::convert (const juce::String& source, double& target) const
{
    target = source.getDoubleValue();
    return 0;
}

int DefaultValueConverter::convert (const bool& source, juce::String& target) const
{
    // Both words are read back by the text to bool overload, whatever their letter case.
    target = source ? "true" : "false";
    return 0;
}
int DefaultValueConverter::convert (const int& source, juce::String& target) const
{
    target = juce::String (source);
    return 0;
}
int DefaultValueConverter::convert (const double& source, juce::String& target) const
{
    target = juce::String (source);
    return 0;
}
int DefaultValueConverter::convert (const juce::String& source, juce::String& target) const
{
    target = source;
    return 0;
}
} // namespace hrbControllableLib

/*
 * Builds the two texts a host sees for a parameter: an identifier made byte by byte from its path,
 * and a number text with surplus fraction digits cut out. Both work on UTF-8 bytes in a
 * std::string and convert back at the end.
 */
#include "framework/toolbox/processor/HostParameterText.h"

namespace hrbControllableToolbox
{
namespace
{
bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit (char c) { return c >= '0' && c <= '9'; }
} // namespace

juce::String makeHostParameterId (const juce::String& path)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const std::string bytes = path.toStdString();
    std::string id;
    id.reserve (bytes.size() + 8);

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes[i];

        // "_" and "-" are escaped too, which keeps results distinct: "a.b_c" gives "a-b_5Fc", and
        // "1a" gives "_31a".
        if (isAsciiLetter (c) || (i > 0 && isAsciiDigit (c)))
            id += c;
        else if (c == '.' && i > 0)
            id += '-';
        else
        {
            // Unsigned, because a negative char would index outside hexDigits.
            const auto byte = static_cast<unsigned char> (c);
            id += '_';
            id += hexDigits[byte >> 4];
            id += hexDigits[byte & 15];
        }
    }

    return juce::String::fromUTF8 (id.data(), static_cast<int> (id.size()));
}

juce::String shortenNumberText (const juce::String& text, int significantDigits)
{
    const std::string s = text.toStdString();
    size_t i = (! s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;

    int integerDigits = 0;
    bool leadingZero = true;

    // Leading zeros are not significant: "007.5" has one integer digit.
    for (; i < s.size() && isAsciiDigit (s[i]); ++i)
        if (! (leadingZero && s[i] == '0'))
        {
            leadingZero = false;
            ++integerDigits;
        }

    if (i >= s.size() || s[i] != '.')
        return text;

    const size_t point = i++;
    const size_t fractionStart = i;

    // Zeros between the point and the first significant digit of a number below 1 do not count.
    size_t fractionZeros = 0;

    if (integerDigits == 0)
        while (fractionStart + fractionZeros < s.size() && s[fractionStart + fractionZeros] == '0')
            ++fractionZeros;

    while (i < s.size() && isAsciiDigit (s[i]))
        ++i;

    const size_t fractionLength = i - fractionStart;
    // With 4 digits, "0.00123456" keeps 2 + 4 fraction digits and gives "0.001234"; "12345.67"
    // keeps none. Testing integerDigits first stops the subtraction going negative and wrapping in
    // the cast.
    const size_t kept = integerDigits >= significantDigits ? 0
                                                           : (integerDigits == 0 ? fractionZeros : 0) + static_cast<size_t> (significantDigits - integerDigits);

    if (fractionLength <= kept)
        return text;

    // When no fraction digit is kept the point goes too; s.substr (i) restores the suffix.
    const std::string shortened = s.substr (0, kept == 0 ? point : fractionStart + kept) + s.substr (i);
    return juce::String::fromUTF8 (shortened.data(), static_cast<int> (shortened.size()));
}
} // namespace hrbControllableToolbox

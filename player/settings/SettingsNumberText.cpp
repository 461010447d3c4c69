#include "player/settings/SettingsNumberText.h"

#include <cmath>
#include <limits>

namespace SettingsNumberText
{
double readLeadingNumber (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    // JUCE's reader also accepts "nan" and "inf"; those are words here, not numbers.
    if (! juce::CharacterFunctions::isDigit (*p) && *p != '.')
        return 0.0;

    return text.getDoubleValue();
}

int roundHeldToInt (double value) noexcept
{
    if (std::isnan (value))
        return 0;

    // Both limits are exact doubles, so a held value converts without overflow.
    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    return static_cast<int> (std::lround (juce::jlimit (lowest, highest, value)));
}
} // namespace SettingsNumberText

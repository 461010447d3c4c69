#pragma once

#include <juce_core/juce_core.h>

/** Number reading shared by the settings converters, the same in every locale. */
namespace SettingsNumberText
{
/** The decimal number at the start of the text after leading white space: an optional sign,
    digits with an optional "." and fraction, an optional exponent. 0 when the text does not start
    with a digit or a "." after the sign, so words such as "nan" and "inf" read as 0; a number too
    large for a double reads as an infinity of its sign. */
double readLeadingNumber (const juce::String& text) noexcept;

/** The nearest int to the value, held at the int limits first, so that no value converts with
    undefined behaviour; a NaN gives 0. */
int roundHeldToInt (double value) noexcept;
} // namespace SettingsNumberText

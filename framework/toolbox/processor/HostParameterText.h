#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableToolbox
{
/** The identifier under which a host stores automation of the parameter at this path. It depends
    on the path alone, so it stays the same across builds and versions while the path does, and
    distinct paths give distinct identifiers. Letters and digits stay, "." becomes "-", and every
    other byte (and a first character that is no letter) is written as "_" and two hex digits, so
    the identifier is a valid name in every plug-in format's manifest. */
juce::String makeHostParameterId (const juce::String& path);

/** A number text shortened for the host's narrow display: digits after the point beyond the
    given number of significant digits are cut (not rounded). The sign, the integer part and
    whatever follows the digits (an exponent, a unit) are kept whole, so "123.456789" shows as
    "123.4567" and "1.23457e+06" as it is. Texts that do not start with a number are unchanged. */
juce::String shortenNumberText (const juce::String& text, int significantDigits);
} // namespace hrbControllableToolbox

/*
 * Writes numbers as scaled text with a unit and reads them back by reversing the steps: cut the
 * text at the unit, parse the number, divide by the factor. Reads return 1 for a zero factor
 * before touching the target, so it keeps its old value; the other paths return 0.
 */
#include "framework/lib/converters/UnitAppendingConverter.h"

namespace hrbControllableLib
{
UnitAppendingConverter::UnitAppendingConverter (const juce::String& unitText, int places, bool withPlusSign, double scaleFactor)
    : unit (unitText), decimalPlaces (places), plusSign (withPlusSign), factor (scaleFactor)
{
}

juce::String UnitAppendingConverter::numberPart (const juce::String& text) const
{
    // Everything from the first occurrence of the unit on is dropped. An empty unit skips the
    // search and leaves the text whole.
    const int unitStart = unit.isEmpty() ? -1 : text.indexOfIgnoreCase (unit);
    return unitStart < 0 ? text : text.substring (0, unitStart);
}

int UnitAppendingConverter::convert (const juce::String& source, int& target) const
{
    if (factor == 0.0)
        return 1;

    // Decimals are lost before the division, as parseInt stops at the point; the quotient is then
    // rounded. With factor 100, "300 %" gives 3.
    target = juce::roundToInt (parseInt (numberPart (source)) / factor);
    return 0;
}

int UnitAppendingConverter::convert (const juce::String& source, double& target) const
{
    if (factor == 0.0)
        return 1;

    target = numberPart (source).getDoubleValue() / factor;
    return 0;
}

int UnitAppendingConverter::convert (const int& source, juce::String& target) const
{
    target = juce::String (juce::roundToInt (source * factor)) + unit;

    // The sign follows the source, not the scaled number, and 0 gets none.
    if (source > 0 && plusSign)
        target = "+" + target;

    return 0;
}

int UnitAppendingConverter::convert (const double& source, juce::String& target) const
{
    const double scaled = source * factor;
    // Below one decimal place the number is rounded to a whole one: 1.5 with factor 100 and unit "
    // %" shows "150 %".
    target = (decimalPlaces < 1 ? juce::String (juce::roundToInt (scaled)) : juce::String (scaled, decimalPlaces)) + unit;

    // Tested before rounding, so 0.001 with factor 1 and one decimal still shows "+0.0".
    if (source > 0.0 && plusSign)
        target = "+" + target;

    return 0;
}
} // namespace hrbControllableLib

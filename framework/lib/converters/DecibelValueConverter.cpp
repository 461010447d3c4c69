/*
 * Adds a floor to the unit converter's reading and writing of decibels. Each override settles the
 * floor case itself and hands the rest to the base class, so signs, decimals and number parsing
 * stay there.
 */
#include "framework/lib/converters/DecibelValueConverter.h"

#include <cmath>

namespace hrbControllableLib
{
DecibelValueConverter::DecibelValueConverter (double floorDb, int places)
    : UnitAppendingConverter (" dB", places, true, 1.0), floor (floorDb)
{
}

int DecibelValueConverter::convert (const juce::String& source, int& target) const
{
    // Must come before the number is parsed: "-inf" holds no digits, so the base class would read
    // it as 0 dB instead of the floor.
    if (! source.startsWith (floorText))
        return UnitAppendingConverter::convert (source, target);

    target = juce::roundToInt (floor);
    return 0;
}

int DecibelValueConverter::convert (const juce::String& source, double& target) const
{
    if (! source.startsWith (floorText))
        return UnitAppendingConverter::convert (source, target);

    target = floor;
    return 0;
}

int DecibelValueConverter::convert (const int& source, juce::String& target) const
{
    // The floor itself counts as silent. With floor -60, -60 shows "-inf dB", which reads back as
    // -60, while -59 shows "-59 dB".
    if (source > floor)
        return UnitAppendingConverter::convert (source, target);

    target = floorText + unit;
    return 0;
}

int DecibelValueConverter::convert (const double& source, juce::String& target) const
{
    // A value that is not a number is not below the floor either: it is shown as what it is.
    if (source > floor || std::isnan (source))
        return UnitAppendingConverter::convert (source, target);

    target = floorText + unit;
    return 0;
}
} // namespace hrbControllableLib

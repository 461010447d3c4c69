/*
 * Converts a snap count to "1/n" and back: "1/16" and "16" both read as 16, while "1/0" is
 * refused.
 */
#include "player/settings/SnapModeValueConverter.h"

int SnapModeValueConverter::convert (const int& source, juce::String& target) const
{
    target = source == off ? juce::String ("Off") : "1/" + juce::String (source);
    return 0;
}

int SnapModeValueConverter::convert (const juce::String& source, int& target) const
{
    if (source == "Off")
    {
        target = off;
        return 0;
    }

    const int pointsPerBar = parseInt (source.fromLastOccurrenceOf ("/", false, false));

    if (pointsPerBar < 1)
        return 1;

    // "1/1024" arrives here as the off value, so it shows as "Off" afterwards.
    target = pointsPerBar;
    return 0;
}

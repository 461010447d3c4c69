/*
 * Maps three fixed widths to names and back, which loses other widths: 600 shows "Custom", and
 * that reads back as 525.
 */
#include "player/settings/GuiWidthValueConverter.h"

int GuiWidthValueConverter::convert (const int& source, juce::String& target) const
{
    switch (source)
    {
        case small:
            target = "Small";
            break;
        case medium:
            target = "Medium";
            break;
        case large:
            target = "Large";
            break;
        default:
            target = "Custom";
            break;
    }

    return 0;
}

int GuiWidthValueConverter::convert (const juce::String& source, int& target) const
{
    // "Medium" needs no test of its own, because the fallback gives the same width.
    if (source == "Small")
        target = small;
    else if (source == "Large")
        target = large;
    else
        target = medium;

    return 0;
}

/*
 * Shows milliseconds or seconds by size and reads them by the text's ending; a tenth of a second
 * is the finest step shown, so 1234 becomes "1.2s" and reads back as 1200.
 */
#include "player/settings/TooltipDelayValueConverter.h"

#include "player/settings/SettingsNumberText.h"

int TooltipDelayValueConverter::convert (const int& source, juce::String& target) const
{
    if (source == disabled)
        target = "(tooltips disabled)";
    else if (source > 999)
        target = juce::String (source / 1000.0, 1) + "s";
    else
        target = juce::String (source) + "ms";

    return 0;
}

int TooltipDelayValueConverter::convert (const juce::String& source, int& target) const
{
    // Tested before "s", which "50ms" also ends with; the other order would read it as 50000.
    if (source.endsWith ("ms"))
        target = parseInt (source.upToFirstOccurrenceOf ("ms", false, false));
    else if (source.endsWith ("s"))
        target = SettingsNumberText::roundHeldToInt (1000.0 * SettingsNumberText::readLeadingNumber (source.upToFirstOccurrenceOf ("s", false, false)));
    else
        target = disabled;

    return 0;
}

/*
 * Turns a size in gigabytes into text and back; reading strips the unit and settles the decimal
 * mark before the shared number reader sees the text.
 */
#include "player/settings/GigaByteValueConverter.h"

#include "player/settings/SettingsNumberText.h"

int GigaByteValueConverter::convert (const double& source, juce::String& target) const
{
    target = juce::String (source, 1) + " GB";
    return 0;
}

int GigaByteValueConverter::convert (const juce::String& source, double& target) const
{
    auto text = source.trim();

    if (text.endsWithIgnoreCase ("gb"))
        text = text.upToFirstOccurrenceOf ("gb", false, true).trim();

    // With both marks present the comma stays and ends the number: "1,000.5" reads as 1.
    if (text.containsChar (',') && ! text.containsChar ('.'))
        text = text.replaceCharacter (',', '.');

    target = SettingsNumberText::readLeadingNumber (text);
    return 0;
}

/*
 * Turns a zero-based bus number into a one-based channel pair: bus 3 gives "Output 7-8".
 */
#include "player/settings/OutputBusValueConverter.h"

int OutputBusValueConverter::convert (const int& source, juce::String& target) const
{
    const auto firstChannel = 2 * static_cast<juce::int64> (source) + 1;
    target = "Output " + juce::String (firstChannel) + "-" + juce::String (firstChannel + 1);
    return 0;
}

/*
 * Rounds before it trims, so 119.96 becomes "120.0" and then "120".
 */
#include "player/settings/OutputBpmConverter.h"

int OutputBpmConverter::convert (const double& source, juce::String& target) const
{
    target = juce::String (source, 1);

    if (target.endsWith (".0"))
        target = target.upToLastOccurrenceOf (".0", false, false);

    return 0;
}

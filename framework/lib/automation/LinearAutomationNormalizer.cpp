/*
 * Converts between values and host positions in proportion to their distance from the minimum,
 * with a snap to the middle on the way from the host only.
 */
#include "framework/lib/automation/LinearAutomationNormalizer.h"

#include "framework/lib/automation/NormalizedRange.h"

namespace hrbControllableLib
{
bool LinearAutomationNormalizer::canNormalize (double minimum, double maximum) const
{
    // The limits may run downwards: from 10 to 0, value 2.5 sits at -7.5 / -10 = 0.75.
    return spansRange (minimum, maximum);
}

float LinearAutomationNormalizer::toNormalized (double value, double minimum, double maximum) const
{
    return linearPosition (value, minimum, maximum);
}

double LinearAutomationNormalizer::fromNormalized (float normalized, double minimum, double maximum) const
{
    if (! spansRange (minimum, maximum))
        return fallbackValue (minimum);

    // From -10 to 30 with snap width 0.02, host value 0.51 becomes 0.5 and gives 40 * 0.5 - 10 =
    // 10.
    return (maximum - minimum) * snapToCentre (clampNormalized (normalized), snapWidth) + minimum;
}
} // namespace hrbControllableLib

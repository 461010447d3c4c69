/*
 * Maps a value linearly between its range and the host's 0 to 1, snapping to the centre on the way
 * back.
 */
#include "framework/lib/LinearAutomationNormalizer.h"

#include "framework/lib/NormalizedRange.h"

#include <cmath>

namespace hrbControllableLib
{
bool LinearAutomationNormalizer::canNormalize (double minimum, double maximum) const
{
    // Equal limits would make toNormalized divide by zero. A minimum above the maximum is accepted
    // and reverses the direction.
    return std::isfinite (minimum) && std::isfinite (maximum) && minimum != maximum;
}

float LinearAutomationNormalizer::toNormalized (double value, double minimum, double maximum) const
{
    if (! canNormalize (minimum, maximum))
        return 0.0f;

    return clampNormalized ((value - minimum) / (maximum - minimum));
}

double LinearAutomationNormalizer::fromNormalized (float normalized, double minimum, double maximum) const
{
    if (! canNormalize (minimum, maximum))
        return std::isfinite (minimum) ? minimum : 0.0;

    // With limits -10 and 10, a host value within snapWidth of 0.5 gives exactly 20 * 0.5 - 10 =
    // 0.
    return (maximum - minimum) * snapToCentre (clampNormalized (normalized), snapWidth) + minimum;
}
} // namespace hrbControllableLib

/*
 * Converts between values and host positions through the logarithm of the value's ratio to the
 * minimum. The stored ratio stands in for the maximum in both directions, while the minimum is
 * taken from each call. Both check canNormalize first, so the logarithm and the power work on a
 * usable ratio.
 */
#include "framework/lib/automation/LogarithmicAutomationNormalizer.h"

#include "framework/lib/automation/NormalizedRange.h"

#include <cmath>

namespace hrbControllableLib
{
// Both limits are dereferenced without a test, so the parameter must have them. A minimum of 0
// makes the ratio infinite or not a number, which canNormalize turns down.
LogarithmicAutomationNormalizer::LogarithmicAutomationNormalizer (const hrbControllableAPI::Parameter& parameter, float centreSnapWidth)
    : snapWidth (centreSnapWidth),
      ratio (parameter.getMaximum()->getAsDouble() / parameter.getMinimum()->getAsDouble())
{
}

bool LogarithmicAutomationNormalizer::canNormalize (double minimum, double) const
{
    // A ratio of 1 has logarithm 0, which toNormalized would divide by.
    return minimum > 0.0 && std::isfinite (minimum) && ratio > 0.0 && std::isfinite (ratio) && ratio != 1.0;
}

float LogarithmicAutomationNormalizer::toNormalized (double value, double minimum, double maximum) const
{
    if (! canNormalize (minimum, maximum))
        return 0.0f;

    // From 20 to 20000 the ratio is 1000, so 200 gives log 10 / log 1000, a third. A negative
    // value has no logarithm and the clamp makes it 0.
    return clampNormalized (std::log (value / minimum) / std::log (ratio));
}

double LogarithmicAutomationNormalizer::fromNormalized (float normalized, double minimum, double maximum) const
{
    if (! canNormalize (minimum, maximum))
        return fallbackValue (minimum);

    // For the same range, host value 0.5 gives the root of 1000 times 20, about 632.5.
    return std::pow (ratio, static_cast<double> (snapToCentre (clampNormalized (normalized), snapWidth))) * minimum;
}
} // namespace hrbControllableLib

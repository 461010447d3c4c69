/*
 * Converts between values and host positions by taking the root of the linear position one way and
 * squaring the host value the other, so the two undo each other within the limits.
 */
#include "framework/lib/automation/SqrtAutomationNormalizer.h"

#include "framework/lib/automation/NormalizedRange.h"

namespace hrbControllableLib
{
bool SqrtAutomationNormalizer::canNormalize (double minimum, double maximum) const
{
    return spansRange (minimum, maximum);
}

float SqrtAutomationNormalizer::toNormalized (double value, double minimum, double maximum) const
{
    // The position is already within 0 to 1, so the root is defined. From 0 to 100, value 25 is
    // position 0.25 and gives 0.5.
    return std::sqrt (linearPosition (value, minimum, maximum));
}

double SqrtAutomationNormalizer::fromNormalized (float normalized, double minimum, double maximum) const
{
    if (! spansRange (minimum, maximum))
        return fallbackValue (minimum);

    const float position = clampNormalized (normalized);
    // Host value 0.5 squares to 0.25, which brings back 25 in that range.
    return static_cast<double> (position * position) * (maximum - minimum) + minimum;
}
} // namespace hrbControllableLib

/*
 * Maps a value to the host's 0 to 1 along a square root and back by squaring, so the low end of
 * the range gets more of the host's travel.
 */
#include "framework/lib/SqrtAutomationNormalizer.h"

#include "framework/lib/NormalizedRange.h"

#include <cmath>

namespace hrbControllableLib
{
bool SqrtAutomationNormalizer::canNormalize (double minimum, double maximum) const
{
    return std::isfinite (minimum) && std::isfinite (maximum) && minimum != maximum;
}

float SqrtAutomationNormalizer::toNormalized (double value, double minimum, double maximum) const
{
    if (! canNormalize (minimum, maximum))
        return 0.0f;

    // The inner clamp keeps a value below the minimum from reaching the square root as a negative
    // number. With limits 0 and 100, 25 gives sqrt (0.25) = 0.5, and fromNormalized turns 0.5 back
    // into 25.
    return clampNormalized (std::sqrt (clampNormalized ((value - minimum) / (maximum - minimum))));
}

double SqrtAutomationNormalizer::fromNormalized (float normalized, double minimum, double maximum) const
{
    if (! canNormalize (minimum, maximum))
        return std::isfinite (minimum) ? minimum : 0.0;

    const float position = clampNormalized (normalized);
    return static_cast<double> (position * position) * (maximum - minimum) + minimum;
}
} // namespace hrbControllableLib

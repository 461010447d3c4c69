#pragma once

#include <cmath>

namespace hrbControllableLib
{
/** Whether limits span a range that a position between 0 and 1 can be taken in: both finite and
    different. Undefined limits read as 0 and span none. */
inline bool spansRange (double minimum, double maximum) noexcept
{
    return std::isfinite (minimum) && std::isfinite (maximum) && minimum != maximum;
}

/** The value a normalizer answers where its range is unusable: the minimum when it is a number. */
inline double fallbackValue (double minimum) noexcept
{
    return std::isfinite (minimum) ? minimum : 0.0;
}

/** The host value limited to 0 to 1; a value that is not a number reads as 0. */
inline float clampNormalized (double normalized) noexcept
{
    return normalized > 0.0 ? (normalized < 1.0 ? static_cast<float> (normalized) : 1.0f) : 0.0f;
}

/** The value's linear position between the limits, limited to 0 to 1; 0 where they span no range. */
inline float linearPosition (double value, double minimum, double maximum) noexcept
{
    return spansRange (minimum, maximum) ? clampNormalized ((value - minimum) / (maximum - minimum)) : 0.0f;
}

/** Exactly the middle when the host value lies within the snap width of it, else the value. The
    distance is formed in single precision, as the host value is one. */
inline float snapToCentre (float normalized, float snapWidth) noexcept
{
    const float distance = normalized - 0.5f;
    return (distance < 0.0f ? -distance : distance) > snapWidth ? normalized : 0.5f;
}
} // namespace hrbControllableLib

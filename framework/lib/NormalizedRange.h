#pragma once

namespace hrbControllableLib
{
/** The host value limited to 0 to 1; a value that is not a number reads as 0. */
inline float clampNormalized (double normalized) noexcept
{
    return normalized > 0.0 ? (normalized < 1.0 ? static_cast<float> (normalized) : 1.0f) : 0.0f;
}

/** Exactly the middle when the host value lies within the snap width of it, else the value. The
    distance is formed in single precision, as the host value is one. */
inline float snapToCentre (float normalized, float snapWidth) noexcept
{
    const float distance = normalized - 0.5f;
    return (distance < 0.0f ? -distance : distance) > snapWidth ? normalized : 0.5f;
}
} // namespace hrbControllableLib

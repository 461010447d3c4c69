#pragma once

#include "framework/api/AutomationNormalizer.h"

namespace hrbControllableLib
{
/** Maps the range between the limits linearly onto 0 to 1; host values within the snap width of
    the middle give exactly the middle of the range. */
class LinearAutomationNormalizer final : public hrbControllableAPI::AutomationNormalizer
{
public:
    explicit LinearAutomationNormalizer (float centreSnapWidth = 0.0f) noexcept : snapWidth (centreSnapWidth) {}

    float toNormalized (double value, double minimum, double maximum) const override;
    double fromNormalized (float normalized, double minimum, double maximum) const override;

    /** Both limits finite and different. */
    bool canNormalize (double minimum, double maximum) const override;

private:
    const float snapWidth;
};
} // namespace hrbControllableLib

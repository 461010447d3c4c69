#pragma once

#include "framework/api/AutomationNormalizer.h"

namespace hrbControllableLib
{
/** Maps the range between the limits onto 0 to 1 by the square root of the linear position, so
    the lower part of the range gets more of the host's resolution. */
class SqrtAutomationNormalizer final : public hrbControllableAPI::AutomationNormalizer
{
public:
    float toNormalized (double value, double minimum, double maximum) const override;
    double fromNormalized (float normalized, double minimum, double maximum) const override;

    /** Both limits finite and different. */
    bool canNormalize (double minimum, double maximum) const override;
};
} // namespace hrbControllableLib

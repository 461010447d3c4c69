#pragma once

#include "framework/api/AutomationNormalizer.h"
#include "framework/lib/automation/NormalizedRange.h"

namespace hrbControllableLib
{
/** A bool's value is its host value: 0 or 1 (values between are passed on as they are). */
class BoolAutomationNormalizer final : public hrbControllableAPI::AutomationNormalizer
{
public:
    float toNormalized (double value, double, double) const override { return clampNormalized (value); }
    double fromNormalized (float normalized, double, double) const override { return clampNormalized (normalized); }
    bool canNormalize (double, double) const override { return true; }
};
} // namespace hrbControllableLib

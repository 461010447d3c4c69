#pragma once

#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"

namespace hrbControllableLib
{
/** Maps the range logarithmically onto 0 to 1: equal ratios of the value take equal steps of the
    host value. The ratio of maximum to minimum is read once, at construction; the maximum passed
    later is ignored. Host values within the snap width of the middle give the geometric middle. */
class LogarithmicAutomationNormalizer final : public hrbControllableAPI::AutomationNormalizer
{
public:
    LogarithmicAutomationNormalizer (const hrbControllableAPI::Parameter& parameter, float centreSnapWidth = 0.0f);

    float toNormalized (double value, double minimum, double maximum) const override;
    double fromNormalized (float normalized, double minimum, double maximum) const override;

    /** A positive, finite minimum and a positive, finite ratio other than 1. */
    bool canNormalize (double minimum, double maximum) const override;

    double getRatio() const noexcept { return ratio; }

private:
    const float snapWidth;
    const double ratio;
};
} // namespace hrbControllableLib

#pragma once

#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"

namespace hrbControllableLib
{
/** Spreads the parameter's choices evenly over 0 to 1: choice i of c is i / (c − 1). The choices
    are read at every call, so they may change after construction. The parameter must outlive the
    normalizer (the handle that owns both keeps it). With one choice every value is host value 0
    and every host value that choice; with none, every host value gives the minimum. */
class ChoiceAutomationNormalizer final : public hrbControllableAPI::AutomationNormalizer
{
public:
    explicit ChoiceAutomationNormalizer (const hrbControllableAPI::Parameter& choiceParameter) noexcept
        : parameter (choiceParameter)
    {
    }

    /** The matching choice's position; for a value between choices, that of the last choice below
        it; 0 below every choice. */
    float toNormalized (double value, double minimum, double maximum) const override;

    /** The choice nearest to the host value's position, ties going to the even index. */
    double fromNormalized (float normalized, double minimum, double maximum) const override;

    /** Two choices or more. */
    bool canNormalize (double minimum, double maximum) const override;

private:
    const hrbControllableAPI::Parameter& parameter;
};
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/converters/LogarithmicValueModifier.h"

namespace hrbControllableLib
{
/** A base-10 logarithmic modifier with a floor: nothing presents below it, and presenting the
    floor or less stores 0. */
class DecibelValueModifier : public LogarithmicValueModifier
{
public:
    DecibelValueModifier (double floor, double scale, double reference);

    using LogarithmicValueModifier::apply;
    using LogarithmicValueModifier::applyInverse;
    int apply (const hrbControllableAPI::ParameterValue& value, const int& stored, int& presented) const override;
    int apply (const hrbControllableAPI::ParameterValue& value, const double& stored, double& presented) const override;
    int applyInverse (const hrbControllableAPI::ParameterValue& value, const int& presented, int& stored) const override;
    int applyInverse (const hrbControllableAPI::ParameterValue& value, const double& presented, double& stored) const override;

private:
    const double floor;
};
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/converters/ValueModifierImpl.h"

namespace hrbControllableLib
{
/** Presents a stored number on a logarithmic scale: log_base (stored / reference) × scale. With
    base 10, scale 20 and reference 1 a stored gain is presented in decibels. Stored doubles below
    1e-16 (as a float) read as that floor, so a stored 0 presents −320 dB. */
class LogarithmicValueModifier : public ValueModifierImpl
{
public:
    LogarithmicValueModifier (double base, double scale, double reference);

    using ValueModifierImpl::apply;
    using ValueModifierImpl::applyInverse;
    int apply (const hrbControllableAPI::ParameterValue& value, const int& stored, int& presented) const override;
    int apply (const hrbControllableAPI::ParameterValue& value, const double& stored, double& presented) const override;
    int applyInverse (const hrbControllableAPI::ParameterValue& value, const int& presented, int& stored) const override;
    int applyInverse (const hrbControllableAPI::ParameterValue& value, const double& presented, double& stored) const override;

    /** The smallest stored double the logarithm is taken of. */
    static constexpr double storedFloor = 1.0000000168623835e-16;

protected:
    double toPresented (double stored) const;

    /** The inverse in single precision, as the presented scale has no more resolution. */
    double toStored (double presented) const;

    const double base, scale, reference;
};
} // namespace hrbControllableLib

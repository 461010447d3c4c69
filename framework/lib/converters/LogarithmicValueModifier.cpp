/*
 * Converts stored numbers to a logarithmic scale and back. The apply overloads raise the stored
 * number to the floor before toPresented takes its logarithm; the double inverse goes through
 * toStored, while the int inverse computes the power itself in double precision. The constructor's
 * three numbers are used unchecked as divisors or logarithm arguments.
 */
#include "framework/lib/converters/LogarithmicValueModifier.h"

#include <cerrno>
#include <cmath>

namespace hrbControllableLib
{
LogarithmicValueModifier::LogarithmicValueModifier (double logBase, double logScale, double logReference)
    : base (logBase), scale (logScale), reference (logReference)
{
}

double LogarithmicValueModifier::toPresented (double stored) const
{
    // Dividing by the logarithm of the base changes from natural logarithms: with base 10, scale
    // 20 and reference 1, a stored 10 gives 20.
    return std::log (stored / reference) * scale / std::log (base);
}

double LogarithmicValueModifier::toStored (double presented) const
{
    errno = 0;
    return static_cast<double> (std::pow (static_cast<float> (base), static_cast<float> (presented / scale))) * reference;
}

int LogarithmicValueModifier::apply (const hrbControllableAPI::ParameterValue&, const int& stored, int& presented) const
{
    // The floor keeps a stored 0 from rounding an infinite logarithm.
    presented = juce::roundToInt (toPresented (juce::jmax (static_cast<double> (stored), storedFloor)));
    return 0;
}

int LogarithmicValueModifier::apply (const hrbControllableAPI::ParameterValue&, const double& stored, double& presented) const
{
    // Negative numbers are raised to the floor too; a value that is not a number fails the
    // comparison and passes through as it is.
    presented = toPresented (stored < storedFloor ? storedFloor : stored);
    return 0;
}

int LogarithmicValueModifier::applyInverse (const hrbControllableAPI::ParameterValue&, const int& presented, int& stored) const
{
    // The scale is a double, so the division keeps its fraction: with base 10, scale 20 and
    // reference 1, 6 gives 10 to the 0.3, about 1.995, stored as 2.
    stored = juce::roundToInt (std::pow (base, presented / scale) * reference);
    return 0;
}

int LogarithmicValueModifier::applyInverse (const hrbControllableAPI::ParameterValue&, const double& presented, double& stored) const
{
    stored = toStored (presented);
    return 0;
}
} // namespace hrbControllableLib

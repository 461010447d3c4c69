/*
 * Puts a floor under the logarithmic modifier. Presenting computes the logarithm first and then
 * raises the result; storing checks the floor first and skips the power. Values under the floor
 * therefore do not survive a round trip: with floor -60, scale 20 and reference 1, a stored 0.0005
 * presents -60, which stores 0.
 */
#include "framework/lib/converters/DecibelValueModifier.h"

namespace hrbControllableLib
{
using hrbControllableAPI::ParameterValue;

DecibelValueModifier::DecibelValueModifier (double floorDb, double logScale, double logReference)
    : LogarithmicValueModifier (10.0, logScale, logReference), floor (floorDb)
{
}

int DecibelValueModifier::apply (const ParameterValue& value, const int& stored, int& presented) const
{
    LogarithmicValueModifier::apply (value, stored, presented);

    // The comparison uses the exact floor, but the result is its nearest whole number.
    if (presented < floor)
        presented = juce::roundToInt (floor);

    return 0;
}

int DecibelValueModifier::apply (const ParameterValue& value, const double& stored, double& presented) const
{
    LogarithmicValueModifier::apply (value, stored, presented);

    // A stored 0 arrives here as a large negative number, -320 with scale 20 and reference 1, and
    // is raised to the floor.
    if (presented < floor)
        presented = floor;

    return 0;
}

int DecibelValueModifier::applyInverse (const ParameterValue& value, const int& presented, int& stored) const
{
    if (presented <= floor)
    {
        stored = 0;
        return 0;
    }

    return LogarithmicValueModifier::applyInverse (value, presented, stored);
}

int DecibelValueModifier::applyInverse (const ParameterValue& value, const double& presented, double& stored) const
{
    // Equality belongs here, so that the floor a stored 0 presents goes back to 0. With floor -60
    // and scale 20 the power would give 0.001 times the reference.
    if (presented <= floor)
    {
        stored = 0.0;
        return 0;
    }

    return LogarithmicValueModifier::applyInverse (value, presented, stored);
}
} // namespace hrbControllableLib

/*
 * Two value modifiers with predictable results, one converting doubles both ways and one failing
 * each inverse conversion. The status they return tells the caller how it went, and
 * ScalingModifier returns 0 for success.
 */
#pragma once

#include "framework/lib/converters/ValueModifierImpl.h"

namespace vendril::test
{
/** Presents a stored double multiplied by a factor. */
class ScalingModifier final : public hrbControllableLib::ValueModifierImpl
{
public:
    // The factor must not be zero, because applyInverse divides by it.
    explicit ScalingModifier (double scaleFactor) : factor (scaleFactor) {}

    using ValueModifierImpl::apply;
    using ValueModifierImpl::applyInverse;

    int apply (const hrbControllableAPI::ParameterValue&, const double& stored, double& presented) const override
    {
        // With a factor of 100, a stored 0.5 is presented as 50, and applyInverse turns 50 back
        // into 0.5.
        presented = stored * factor;
        return 0;
    }

    int applyInverse (const hrbControllableAPI::ParameterValue&, const double& presented, double& stored) const override
    {
        stored = presented / factor;
        return 0;
    }

private:
    double factor;
};

/** Refuses every presented value with the given status. */
class RefusingModifier final : public hrbControllableLib::ValueModifierImpl
{
public:
    explicit RefusingModifier (int refusalStatus) : status (refusalStatus) {}

    // The overloads leave the output argument untouched, so a test can check that a refused value
    // changes nothing.
    int applyInverse (const hrbControllableAPI::ParameterValue&, const bool&, bool&) const override { return status; }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const int&, int&) const override { return status; }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const juce::String&, juce::String&) const override { return status; }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const double&, double&) const override { return status; }

private:
    int status;
};
} // namespace vendril::test

/*
 * Swaps a value for its opposite or reciprocal on the way to and from storage. Both operations
 * undo themselves, so apply and applyInverse share one helper per type and differ only in which
 * argument is the input.
 */
#pragma once

#include "framework/lib/converters/ValueModifierImpl.h"

namespace hrbControllableLib
{
/** Presents the opposite of a stored bool and the reciprocal of a stored double, both ways. */
class InversionValueModifier : public ValueModifierImpl
{
public:
    using ValueModifierImpl::apply;
    using ValueModifierImpl::applyInverse;

    // The type of the output reference selects the bool or the double helper.
    int apply (const hrbControllableAPI::ParameterValue&, const bool& stored, bool& presented) const override { return invert (stored, presented); }
    int apply (const hrbControllableAPI::ParameterValue&, const double& stored, double& presented) const override { return invert (stored, presented); }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const bool& presented, bool& stored) const override { return invert (presented, stored); }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const double& presented, double& stored) const override { return invert (presented, stored); }

private:
    static int invert (bool input, bool& output)
    {
        output = ! input;
        return 0;
    }

    static int invert (double input, double& output)
    {
        // A stored 4 presents 0.25, which stores 4 again. With IEEE doubles 0 gives infinity, and
        // infinity gives 0 back.
        output = 1.0 / input;
        return 0;
    }
};
} // namespace hrbControllableLib

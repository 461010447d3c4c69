/*
 * Copies a value unchanged between its stored and its presented form, for bool, int, string and
 * double alike. Both directions end in one private template, so the overloads differ only in type
 * and in which argument is the input. The ParameterValue argument plays no part in the copy; it
 * matters only to appliesTo, which decides by role.
 */
#pragma once

#include "framework/api/ParameterValue.h"
#include "framework/api/ValueModifier.h"

namespace hrbControllableLib
{
/** The identity modifier: values are stored as presented. The base of every modifier. */
class ValueModifierImpl : public hrbControllableAPI::ValueModifier
{
public:
    int apply (const hrbControllableAPI::ParameterValue&, const bool& stored, bool& presented) const override { return pass (stored, presented); }
    int apply (const hrbControllableAPI::ParameterValue&, const int& stored, int& presented) const override { return pass (stored, presented); }
    int apply (const hrbControllableAPI::ParameterValue&, const juce::String& stored, juce::String& presented) const override { return pass (stored, presented); }
    int apply (const hrbControllableAPI::ParameterValue&, const double& stored, double& presented) const override { return pass (stored, presented); }

    // In this direction the presented value is the input, so it comes first and the result lands
    // in stored.
    int applyInverse (const hrbControllableAPI::ParameterValue&, const bool& presented, bool& stored) const override { return pass (presented, stored); }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const int& presented, int& stored) const override { return pass (presented, stored); }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const juce::String& presented, juce::String& stored) const override { return pass (presented, stored); }
    int applyInverse (const hrbControllableAPI::ParameterValue&, const double& presented, double& stored) const override { return pass (presented, stored); }

    bool appliesTo (const hrbControllableAPI::ParameterValue& value) const override
    {
        // Only the two limit roles ask appliesToLimits, so a subclass that must leave minimum and
        // maximum alone overrides that method to return false and keeps this one.
        const int role = value.getRole();
        return (role == hrbControllableAPI::minimumRole || role == hrbControllableAPI::maximumRole) ? appliesToLimits() : true;
    }

    bool appliesToLimits() const override { return true; }

private:
    // Both sides share the type T, so nothing is rounded or parsed: 0.1 comes out as the same 0.1,
    // and the result is 0 for every input.
    template <typename T>
    static int pass (const T& input, T& output)
    {
        output = input;
        return 0;
    }
};
} // namespace hrbControllableLib

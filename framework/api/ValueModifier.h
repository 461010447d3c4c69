#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableAPI
{
class ParameterValue;

/** Maps a stored value to the value a parameter presents (apply) and back (applyInverse). Each
    operation returns 0 on success; a non-zero status means nothing may be stored. */
class ValueModifier : public virtual juce::ReferenceCountedObject
{
public:
    ~ValueModifier() override = default;

    virtual int apply (const ParameterValue& value, const bool& stored, bool& presented) const = 0;
    virtual int apply (const ParameterValue& value, const int& stored, int& presented) const = 0;
    virtual int apply (const ParameterValue& value, const juce::String& stored, juce::String& presented) const = 0;
    virtual int apply (const ParameterValue& value, const double& stored, double& presented) const = 0;

    virtual int applyInverse (const ParameterValue& value, const bool& presented, bool& stored) const = 0;
    virtual int applyInverse (const ParameterValue& value, const int& presented, int& stored) const = 0;
    virtual int applyInverse (const ParameterValue& value, const juce::String& presented, juce::String& stored) const = 0;
    virtual int applyInverse (const ParameterValue& value, const double& presented, double& stored) const = 0;

    /** Whether the modifier concerns the given value object: for limits the answer of
        appliesToLimits(), otherwise true. */
    virtual bool appliesTo (const ParameterValue& value) const = 0;
    virtual bool appliesToLimits() const = 0;
};

using ValueModifierPtr = juce::ReferenceCountedObjectPtr<ValueModifier>;
} // namespace hrbControllableAPI

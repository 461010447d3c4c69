#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableAPI
{
class Parameter;

/** A container of named parameters. */
class Controllable : public virtual juce::ReferenceCountedObject
{
public:
    using ParameterArray = juce::ReferenceCountedArray<Parameter>;

    ~Controllable() override = default;

    /** The parameters in the order in which they were added. */
    virtual const ParameterArray& getParameters() = 0;

    /** The first parameter whose name equals the argument exactly (case-sensitive), or null. The
        controllable keeps holding it; a caller that keeps it takes a counted reference. Names are
        flat: a dot is an ordinary character. */
    virtual Parameter* getParameter (const juce::String& name) = 0;

    /** "controllable defines N parameters:\n" followed by one "name=value\n" line per parameter. */
    virtual juce::String describe() = 0;
};

using ControllablePtr = juce::ReferenceCountedObjectPtr<Controllable>;
} // namespace hrbControllableAPI

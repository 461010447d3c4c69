#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableAPI
{
class Parameter;

/** Receives the changes of the parameters it is registered with. Listeners are held by plain
    pointer: whoever adds one removes it again before destroying it. */
class ParameterChangeListener
{
public:
    virtual ~ParameterChangeListener() = default;

    /** Called once per change. The counted reference keeps the parameter alive for the call. */
    virtual void parameterChanged (juce::ReferenceCountedObjectPtr<Parameter> parameter) = 0;
};
} // namespace hrbControllableAPI

#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"

namespace hrbControllableLib
{
class DelegatingParameter;
class MultiTargetDelegatingParameter;

/** Decides how a dispatching controllable presents its targets' parameters: under which names
    and bound to which target. Strategies hold no state. */
class ForwardingStrategy : public virtual juce::ReferenceCountedObject
{
public:
    using ControllableArray = juce::ReferenceCountedArray<hrbControllableAPI::Controllable>;
    using ParameterArray = juce::ReferenceCountedArray<hrbControllableAPI::Parameter>;

    /** Modes of modeFor: forward to the first or to the last candidate; any other forwards to none. */
    enum Mode
    {
        forwardToFirst = 2,
        forwardToLast = 3
    };

    /** Appends the forwarded parameters of the targets to out. */
    virtual void buildParameters (const ControllableArray& targets, ParameterArray& out) = 0;
    virtual int modeFor (const juce::String& name, const ControllableArray& candidates) = 0;
    virtual hrbControllableAPI::Controllable* selectTarget (const ControllableArray& candidates, const juce::String& name, const juce::String& forwardedName) = 0;
    virtual juce::String nameOf (hrbControllableAPI::Parameter& parameter, hrbControllableAPI::Controllable& controllable) = 0;
    virtual juce::ReferenceCountedObjectPtr<MultiTargetDelegatingParameter> createMultiTargetParameter (hrbControllableAPI::Parameter& prototype, const ControllableArray& controllables) = 0;
    virtual juce::ReferenceCountedObjectPtr<DelegatingParameter> createDelegatingParameter (hrbControllableAPI::Parameter& parameter, hrbControllableAPI::Controllable& controllable) = 0;
};

using ForwardingStrategyPtr = juce::ReferenceCountedObjectPtr<ForwardingStrategy>;
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/forwarding/ForwardingStrategy.h"
#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"

namespace hrbControllableLib
{
/** The standard build: one delegating parameter per distinct forwarded name, in order of first
    appearance across the targets, bound to the target that modeFor selects among those holding
    the name. A name for which no target is selected is left out. */
class AbstractForwardingStrategy : public ForwardingStrategy
{
public:
    void buildParameters (const ControllableArray& targets, ParameterArray& out) override;
    hrbControllableAPI::Controllable* selectTarget (const ControllableArray& candidates, const juce::String& name, const juce::String& forwardedName) override;

    /** The parameter's own name. */
    juce::String nameOf (hrbControllableAPI::Parameter& parameter, hrbControllableAPI::Controllable& controllable) override;

    juce::ReferenceCountedObjectPtr<MultiTargetDelegatingParameter> createMultiTargetParameter (hrbControllableAPI::Parameter& prototype, const ControllableArray& controllables) override;
    juce::ReferenceCountedObjectPtr<DelegatingParameter> createDelegatingParameter (hrbControllableAPI::Parameter& parameter, hrbControllableAPI::Controllable& controllable) override;
};
} // namespace hrbControllableLib

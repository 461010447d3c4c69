#pragma once

#include "framework/lib/forwarding/ForwardingStrategy.h"
#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"

namespace hrbControllableLib
{
/** The standard build: one delegating parameter per distinct forwarded name, in order of first
    appearance across the targets, bound to the target that modeFor selects among those holding
    the name; linear in the number of the targets' parameters. The build needs a target for every
    name: a name for which none is selected is left out and an error line naming it is logged
    (category "ForwardingStrategy"). */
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

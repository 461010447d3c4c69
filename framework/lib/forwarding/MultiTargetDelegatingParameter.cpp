/*
 * Keeps several parameters in step with the first: the base class forwards to that one, and this
 * object listens to itself to learn when to copy the value to the rest.
 */
#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

MultiTargetDelegatingParameter::MultiTargetDelegatingParameter (const juce::String& parameterName, const juce::ReferenceCountedArray<Parameter>& targets)
    : DelegatingParameter (parameterName, *targets.getFirst())
{
    // Starts at 1 because entry 0 went to the base class as its target.
    for (int i = 1; i < targets.size(); ++i)
        otherTargets.add (targets[i]);

    addListener (this, true);
}

MultiTargetDelegatingParameter::~MultiTargetDelegatingParameter()
{
    removeListener (this, true);
}

void MultiTargetDelegatingParameter::parameterChanged (ParameterPtr changed)
{
    if (changed != nullptr)
        syncTargets (*changed);
}

void MultiTargetDelegatingParameter::syncTargets (Parameter& changed)
{
    if (&changed == this)
    {
        for (auto* other : otherTargets)
            if (other != nullptr)
                other->getValue()->copyFrom (*getValue());
    }
    else if (&changed == getTarget())
    {
        // Notifying makes no copy itself; a change of one of the other targets matches neither
        // branch and is ignored.
        notifyListeners (false);
    }
}
} // namespace hrbControllableLib

#include "framework/lib/forwarding/AbstractForwardingStrategy.h"

#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

void AbstractForwardingStrategy::buildParameters (const ControllableArray& targets, ParameterArray& out)
{
    juce::StringArray forwardedNames, ownNames;

    for (auto* target : targets)
    {
        for (auto* parameter : target->getParameters())
        {
            const auto forwarded = nameOf (*parameter, *target);

            if (! forwardedNames.contains (forwarded))
            {
                forwardedNames.add (forwarded);
                ownNames.add (parameter->getName());
            }
        }
    }

    for (int j = 0; j < forwardedNames.size(); ++j)
    {
        ControllableArray candidates;

        for (auto* target : targets)
            if (target->getParameter (ownNames[j]) != nullptr)
                candidates.add (target);

        if (auto* chosen = selectTarget (candidates, ownNames[j], forwardedNames[j]))
            if (auto* parameter = chosen->getParameter (ownNames[j]))
                out.add (createDelegatingParameter (*parameter, *chosen).get());
    }
}

Controllable* AbstractForwardingStrategy::selectTarget (const ControllableArray& candidates, const juce::String& name, const juce::String&)
{
    if (candidates.isEmpty())
        return nullptr;

    switch (modeFor (name, candidates))
    {
        case forwardToFirst: return candidates.getFirst().get();
        case forwardToLast:  return candidates.getLast().get();
        default:             return nullptr;
    }
}

juce::String AbstractForwardingStrategy::nameOf (Parameter& parameter, Controllable&)
{
    return parameter.getName();
}

juce::ReferenceCountedObjectPtr<MultiTargetDelegatingParameter> AbstractForwardingStrategy::createMultiTargetParameter (Parameter& prototype, const ControllableArray& controllables)
{
    if (controllables.isEmpty())
        return nullptr;

    const auto name = nameOf (prototype, *controllables.getFirst());
    ParameterArray targets;

    for (auto* controllable : controllables)
        targets.add (controllable->getParameter (name));

    if (targets.getFirst() == nullptr)
        return nullptr;

    return new MultiTargetDelegatingParameter (name, targets);
}

juce::ReferenceCountedObjectPtr<DelegatingParameter> AbstractForwardingStrategy::createDelegatingParameter (Parameter& parameter, Controllable& controllable)
{
    return new DelegatingParameter (nameOf (parameter, controllable), parameter);
}
} // namespace hrbControllableLib

#include "framework/lib/forwarding/AbstractForwardingStrategy.h"

#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"
#include "framework/lib/logging/CategoryLogger.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

namespace
{
const CategoryLogger& buildLogger()
{
    static const CategoryLogger logger ("ForwardingStrategy");
    return logger;
}
} // namespace

void AbstractForwardingStrategy::buildParameters (const ControllableArray& targets, ParameterArray& out)
{
    // One pass over every target's parameters collects the forwarded names in order of first
    // appearance and, per own name, the targets holding it in target order, each with the first
    // parameter of that name there: what a look-up by name in every target would find, without
    // the look-ups, so that the build stays linear in the number of parameters.
    struct Holder
    {
        Controllable* target;
        Parameter* parameter;
    };

    std::vector<std::pair<juce::String, juce::String>> names; // forwarded name, own name
    std::unordered_set<juce::String> forwardedNames;
    std::unordered_map<juce::String, std::vector<Holder>> holders;

    for (auto* target : targets)
    {
        for (auto* parameter : target->getParameters())
        {
            auto& held = holders[parameter->getName()];

            if (held.empty() || held.back().target != target)
                held.push_back ({ target, parameter });

            auto forwarded = nameOf (*parameter, *target);

            if (forwardedNames.insert (forwarded).second)
                names.emplace_back (std::move (forwarded), parameter->getName());
        }
    }

    ControllableArray candidates;

    for (const auto& [forwarded, own] : names)
    {
        const auto& held = holders[own];
        candidates.clearQuick();

        for (const auto& holder : held)
            candidates.add (holder.target);

        auto* chosen = selectTarget (candidates, own, forwarded);
        Parameter* parameter = nullptr;

        for (const auto& holder : held)
            if (parameter == nullptr && holder.target == chosen)
                parameter = holder.parameter;

        // A strategy may choose a controllable outside the candidates.
        if (parameter == nullptr && chosen != nullptr)
            parameter = chosen->getParameter (own);

        if (parameter == nullptr)
        {
            // The build needs a target for every name; a strategy that selects none is at fault,
            // and the name is reported rather than lost without a word.
            buildLogger().log (CategoryLogger::error, "no target selected for \"" + forwarded + "\"; the name is left out");
            continue;
        }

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
        case forwardToLast: return candidates.getLast().get();
        default: return nullptr;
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

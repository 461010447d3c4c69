#include "framework/lib/forwarding/AbstractForwardingStrategy.h"

#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"
#include "framework/lib/logging/CategoryLogger.h"
#include "framework/lib/xml/Utf8Text.h"

#include <functional>
#include <string_view>
#include <utility>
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

/** A table of names for one build: open addressing over their UTF-8 bytes, at most half full,
    in one allocation. The names' texts must outlive it; the values stay where they are. */
template <typename Value>
class NameTable
{
public:
    explicit NameTable (size_t names)
    {
        size_t size = 16;

        while (size < 2 * names)
            size *= 2;

        slots.resize (size);
    }

    /** The value of the name (a new one made with its default) and whether the name is new. */
    std::pair<Value*, bool> findOrAdd (std::string_view name)
    {
        const auto mask = slots.size() - 1;

        for (auto at = std::hash<std::string_view>() (name) & mask;; at = (at + 1) & mask)
        {
            auto& slot = slots[at];

            if (! slot.used)
            {
                slot = { name, Value(), true };
                return { &slot.value, true };
            }

            if (slot.name == name)
                return { &slot.value, false };
        }
    }

private:
    struct Slot
    {
        std::string_view name;
        Value value {};
        bool used = false;
    };

    std::vector<Slot> slots;
};
} // namespace

void AbstractForwardingStrategy::buildParameters (const ControllableArray& targets, ParameterArray& out)
{
    // One pass over every target's parameters collects the forwarded names in order of first
    // appearance and, per own name, the targets holding it in target order, each with the first
    // parameter of that name there: what a look-up by name in every target would find, without
    // the look-ups, so that the build stays linear in the number of parameters. The holders of a
    // name are chained through one array.
    struct Holder
    {
        Controllable* target;
        Parameter* parameter;
        int next; // the next holder of the same name, −1 at the last
    };

    struct Chain
    {
        int first = -1, last = -1;
    };

    struct Name
    {
        juce::String forwarded, own;
        const Chain* chain;
    };

    size_t total = 0;

    for (auto* target : targets)
        total += static_cast<size_t> (target->getParameters().size());

    std::vector<Holder> holders;
    std::vector<Name> names;
    holders.reserve (total);
    names.reserve (total);
    NameTable<Chain> chains (total);
    NameTable<bool> forwardedNames (total);

    for (auto* target : targets)
    {
        for (auto* parameter : target->getParameters())
        {
            const auto& own = parameter->getName();
            auto& chain = *chains.findOrAdd (utf8View (own)).first;

            if (chain.last < 0 || holders[static_cast<size_t> (chain.last)].target != target)
            {
                const int added = static_cast<int> (holders.size());
                holders.push_back ({ target, parameter, -1 });
                (chain.last < 0 ? chain.first : holders[static_cast<size_t> (chain.last)].next) = added;
                chain.last = added;
            }

            // A kept name keeps its text, which the table's key points into.
            auto forwarded = nameOf (*parameter, *target);

            if (forwardedNames.findOrAdd (utf8View (forwarded)).second)
                names.push_back ({ std::move (forwarded), own, &chain });
        }
    }

    ControllableArray candidates;

    for (const auto& [forwarded, own, chain] : names)
    {
        candidates.clearQuick();

        for (int h = chain->first; h >= 0; h = holders[static_cast<size_t> (h)].next)
            candidates.add (holders[static_cast<size_t> (h)].target);

        auto* chosen = selectTarget (candidates, own, forwarded);
        Parameter* parameter = nullptr;

        for (int h = chain->first; h >= 0 && parameter == nullptr; h = holders[static_cast<size_t> (h)].next)
            if (holders[static_cast<size_t> (h)].target == chosen)
                parameter = holders[static_cast<size_t> (h)].parameter;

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

#include "framework/toolbox/state/ParameterPathIndex.h"

namespace hrbControllableToolbox
{
ParameterPathIndex::ParameterPathIndex (const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& controllables,
                                        const juce::StringArray& prefixes)
{
    entries.reserve (static_cast<size_t> (controllables.size()));

    for (int i = 0; i < controllables.size(); ++i)
    {
        auto& entry = entries.emplace_back();
        entry.prefix = prefixes[i];
        const auto& parameters = controllables.getObjectPointerUnchecked (i)->getParameters();
        entry.byName.reserve (static_cast<size_t> (parameters.size()));

        for (auto* parameter : parameters)
            entry.byName.emplace (parameter->getName(), parameter);
    }
}

hrbControllableAPI::Parameter* ParameterPathIndex::find (const juce::String& path) const
{
    for (const auto& entry : entries)
    {
        if (entry.prefix.isNotEmpty() && ! path.startsWith (entry.prefix))
            continue;

        const auto name = entry.prefix.isEmpty() ? path : path.substring (entry.prefix.length() + 1);

        if (const auto found = entry.byName.find (name); found != entry.byName.end())
            return found->second;
    }

    return nullptr;
}

hrbControllableAPI::Parameter* ParameterPathIndex::find (const juce::String& prefix, const juce::String& name) const
{
    if (! entries.empty() && entries.front().prefix == prefix)
    {
        const auto& byName = entries.front().byName;

        if (const auto found = byName.find (name); found != byName.end())
            return found->second;
    }

    return find (prefix.isEmpty() ? name : prefix + "." + name);
}
} // namespace hrbControllableToolbox

#include "framework/toolbox/state/ParameterPathIndex.h"

#include "framework/lib/xml/Utf8Text.h"

#include <cstring>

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
    // JUCE's strings take their bytes for valid UTF-8: a truncated sequence at the end would make
    // the walks below read past the text. No parameter name is invalid, so such a path finds none.
    if (const auto* utf8 = path.toRawUTF8(); ! hrbControllableLib::isValidUtf8 (utf8, std::strlen (utf8)))
        return nullptr;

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
    if (const auto* utf8 = name.toRawUTF8(); ! hrbControllableLib::isValidUtf8 (utf8, std::strlen (utf8)))
        return nullptr;

    if (! entries.empty() && entries.front().prefix == prefix)
    {
        const auto& byName = entries.front().byName;

        if (const auto found = byName.find (name); found != byName.end())
            return found->second;
    }

    return find (prefix.isEmpty() ? name : prefix + "." + name);
}
} // namespace hrbControllableToolbox

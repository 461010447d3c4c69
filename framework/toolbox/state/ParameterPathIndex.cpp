#include "framework/toolbox/state/ParameterPathIndex.h"

#include "framework/lib/xml/Utf8Text.h"

#include <functional>

namespace hrbControllableToolbox
{
namespace
{
size_t hashOf (std::string_view name)
{
    return std::hash<std::string_view>() (name);
}

/** The bytes of the UTF-8 sequence that the lead byte starts; 1 for a byte that starts none. */
size_t sequenceLength (unsigned char lead)
{
    return lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3
                          : lead >= 0xc0   ? 2
                                           : 1;
}
} // namespace

ParameterPathIndex::ParameterPathIndex (const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& controllables,
                                        const juce::StringArray& prefixesToUse)
    : prefixes (prefixesToUse)
{
    entries.reserve (static_cast<size_t> (controllables.size()));

    for (int i = 0; i < controllables.size(); ++i)
    {
        auto& entry = entries.emplace_back();
        entry.prefix = hrbControllableLib::utf8View (prefixes.getReference (i));
        const auto& parameters = controllables.getObjectPointerUnchecked (i)->getParameters();

        // At most half full, so that a probe ends after a slot or two.
        size_t size = 16;
        while (size < 2 * static_cast<size_t> (parameters.size()))
            size *= 2;
        entry.slots.resize (size);

        for (auto* parameter : parameters)
        {
            indexed.emplace_back (parameter);
            const auto name = hrbControllableLib::utf8View (parameter->getName());

            // The first parameter of a name keeps its slot, as a walk would find it first.
            for (auto at = hashOf (name) & (size - 1);; at = (at + 1) & (size - 1))
            {
                auto& slot = entry.slots[at];

                if (slot.parameter == nullptr)
                {
                    slot = { name, parameter };
                    break;
                }

                if (slot.name == name)
                    break;
            }
        }
    }
}

bool ParameterPathIndex::isFor (const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& controllables,
                                const juce::StringArray& prefixesNow) const
{
    if (static_cast<size_t> (controllables.size()) != entries.size() || prefixesNow != prefixes)
        return false;

    size_t at = 0;

    for (auto* controllable : controllables)
        for (auto* parameter : controllable->getParameters())
            if (at == indexed.size() || indexed[at++].get() != parameter)
                return false;

    return at == indexed.size();
}

hrbControllableAPI::Parameter* ParameterPathIndex::lookUp (const Entry& entry, std::string_view name)
{
    const auto mask = entry.slots.size() - 1;

    for (auto at = hashOf (name) & mask;; at = (at + 1) & mask)
    {
        const auto& slot = entry.slots[at];

        if (slot.parameter == nullptr || slot.name == name)
            return slot.parameter;
    }
}

hrbControllableAPI::Parameter* ParameterPathIndex::find (const juce::String& path) const
{
    // The separator after a prefix is one character, whose length in bytes its lead byte tells:
    // only in valid UTF-8 does that stay inside the text. No parameter name is invalid, so such
    // a path finds none.
    const auto bytes = hrbControllableLib::utf8View (path);

    if (! hrbControllableLib::isValidUtf8 (bytes.data(), bytes.size()))
        return nullptr;

    for (const auto& entry : entries)
    {
        auto name = bytes;

        if (! entry.prefix.empty())
        {
            if (bytes.substr (0, entry.prefix.size()) != entry.prefix)
                continue;

            name.remove_prefix (entry.prefix.size());

            if (! name.empty())
                name.remove_prefix (sequenceLength (static_cast<unsigned char> (name.front())));
        }

        if (auto* parameter = lookUp (entry, name))
            return parameter;
    }

    return nullptr;
}

hrbControllableAPI::Parameter* ParameterPathIndex::find (const juce::String& prefix, const juce::String& name) const
{
    // Bytes are only compared here, never walked as characters, so any name is safe to look up.
    if (! entries.empty() && entries.front().prefix == hrbControllableLib::utf8View (prefix))
        if (auto* parameter = lookUp (entries.front(), hrbControllableLib::utf8View (name)))
            return parameter;

    return find (prefix.isEmpty() ? name : prefix + "." + name);
}
} // namespace hrbControllableToolbox

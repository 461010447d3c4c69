#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"

#include <unordered_map>
#include <vector>

namespace hrbControllableToolbox
{
/** Finds parameters by path among (controllable, prefix) pairs in constant time per controllable,
    with the same answers as a walk through each controllable's parameters: controllables in
    order, the prefix followed by one separator character, the first parameter of a name. Built
    for one restore; the controllables must not change while it is used. */
class ParameterPathIndex
{
public:
    ParameterPathIndex (const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& controllables,
                        const juce::StringArray& prefixes);

    /** The parameter at the path, or null; null also for a path that is not valid UTF-8. */
    hrbControllableAPI::Parameter* find (const juce::String& path) const;

    /** find (prefix + "." + name), or find (name) when the prefix is empty; without joining the
        path when the first registered controllable has exactly that prefix and the name. */
    hrbControllableAPI::Parameter* find (const juce::String& prefix, const juce::String& name) const;

private:
    struct Entry
    {
        juce::String prefix;
        std::unordered_map<juce::String, hrbControllableAPI::Parameter*> byName;
    };

    std::vector<Entry> entries;
};
} // namespace hrbControllableToolbox

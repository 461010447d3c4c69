#pragma once

#include "framework/api/Controllable.h"
#include "framework/api/Parameter.h"

#include <string_view>
#include <vector>

namespace hrbControllableToolbox
{
/** Finds parameters by path among (controllable, prefix) pairs in constant time per controllable,
    with the same answers as a walk through each controllable's parameters: controllables in
    order, the prefix followed by one separator character, the first parameter of a name. Names
    are compared as UTF-8 bytes in a table per controllable that points into the parameters' own
    names, so building it makes one allocation per controllable and a look-up none. It holds the
    parameters it indexed, so those names stay; isFor tells whether it can serve another restore. */
class ParameterPathIndex
{
public:
    ParameterPathIndex (const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& controllables,
                        const juce::StringArray& prefixes);

    /** Whether the controllables now have exactly the parameters, in the same order, and the
        prefixes that the index was built from: then it finds what a new one would. */
    bool isFor (const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& controllables, const juce::StringArray& prefixesNow) const;

    /** The parameter at the path, or null; null also for a path that is not valid UTF-8. */
    hrbControllableAPI::Parameter* find (const juce::String& path) const;

    /** find (prefix + "." + name), or find (name) when the prefix is empty; without joining the
        path when the first registered controllable has exactly that prefix and the name. */
    hrbControllableAPI::Parameter* find (const juce::String& prefix, const juce::String& name) const;

private:
    struct Slot
    {
        std::string_view name;
        hrbControllableAPI::Parameter* parameter = nullptr; // null: the slot is free
    };

    /** One controllable's names: open addressing over a power-of-two table at most half full. */
    struct Entry
    {
        std::string_view prefix;
        std::vector<Slot> slots;
    };

    static hrbControllableAPI::Parameter* lookUp (const Entry& entry, std::string_view name);

    juce::StringArray prefixes;
    std::vector<Entry> entries;
    std::vector<hrbControllableAPI::ParameterPtr> indexed; // of all controllables, in order
};
} // namespace hrbControllableToolbox

#pragma once

#include "player/engine/VendrilEngine.h"
#include "tests/support/MessagePump.h"

#include <vector>

namespace vendril::test
{
/** Puts the URLs on the keys in order (from the first URL again when there are more keys) and
    waits until every one of them holds its sample, neither loading nor rendering; false when that
    takes more than a minute. */
inline bool loadKeys (VendrilEngine& engine, const std::vector<int>& slots, const juce::StringArray& urls)
{
    auto valueOf = [&engine] (int slot, const char* name) -> hrbControllableAPI::ParameterValue& {
        return *engine.getLoop (slot)->getControllable()->getParameter (name)->getValue();
    };
    for (size_t i = 0; i < slots.size(); ++i)
        valueOf (slots[i], "fileName").setFromString (urls[static_cast<int> (i) % urls.size()]);

    return pumpMessagesUntil (
        [&] {
            for (const int slot : slots)
                if (valueOf (slot, "totalLength").getAsInt() == 0 || valueOf (slot, "loading").getAsBool() || valueOf (slot, "rendering").getAsBool())
                    return false;
            return true;
        },
        60000);
}
} // namespace vendril::test

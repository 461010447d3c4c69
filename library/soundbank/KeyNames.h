#pragma once

#include <juce_core/juce_core.h>

/** The 25 key names: twelve major keys in capitals, twelve minor keys in lower case, then
    "(N/A)" (entry 24). */
const juce::StringArray& getKeyNames();

/** The key name that stands for "no key". */
inline const char* const noKeyName = "(N/A)";

#pragma once

#include <juce_core/juce_core.h>

/** The user data folder: "VendrilPlayer" in the user's Documents folder, created when it is
    missing. The library database, the render cache and the exported loops lie in it by default.
    Any thread; touches the file system. */
juce::File getUserDataFolder();

#pragma once

#include <juce_core/juce_core.h>

namespace vendril::tools
{
/** Writes "Vendril 2 Demo": a construction kit at 120 BPM in A minor, loose loops and one-shots,
    all synthesised, so that a fresh installation has something to browse and play. */
bool writeDemoSoundbank (const juce::File& file);

/** The archive paths of the demo soundbank's samples, in archive order. */
juce::StringArray getDemoSoundbankSamplePaths();
} // namespace vendril::tools

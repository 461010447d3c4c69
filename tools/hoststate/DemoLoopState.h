#pragma once

#include "player/processor/VendrilPluginProcessor.h"

namespace vendril::tools
{
/** The master tempo of the demo loop's state; the loop itself is at 96 BPM. */
constexpr double demoLoopMasterBpm = 120.0;

/** Writes the demo soundbank into the archive, imports it into the processor's library and puts
    the soundbank's 96 BPM drum loop on slot 0 (note 36) in "Pro V3" mode at the master tempo
    above. Returns what went wrong, or an empty text. */
juce::String putDemoLoopOnFirstSlot (VendrilPluginProcessor& processor, const juce::File& archive);
} // namespace vendril::tools

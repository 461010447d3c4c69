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

/** The tempo of the click loop. */
constexpr double clickLoopBpm = 142.0;

/** Writes a soundbank of one loop into the archive, a bar at 142 BPM with a click on every eighth
    note, imports it into the processor's library and puts the loop on slot 0 (note 36) in
    "Pro V3" mode at the master tempo above. A loop whose tempo is far from every session tempo
    of the host tests, so that each stretches it. Returns what went wrong, or an empty text. */
juce::String putClickLoopOnFirstSlot (VendrilPluginProcessor& processor, const juce::File& archive);

/** A copy of a saved player state without the parameters of the loops other than loop 0: a
    restore of it sets the engine's, the master's and the first slot's parameters only. */
std::unique_ptr<juce::XmlElement> firstSlotPartOf (const juce::XmlElement& state);
} // namespace vendril::tools

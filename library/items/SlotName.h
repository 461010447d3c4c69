#pragma once

#include <juce_core/juce_core.h>

/** The display name of a key slot (0 to 71): the note name of slot modulo 12 followed by the
    octave slot / 12 + 1, so slot 0 is "C1" and slot 13 is "C#2". */
juce::String getSlotName (int slot);

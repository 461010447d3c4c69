/*
 * Splits a slot number into note and octave by twelve: 71 gives "B6".
 */
#include "library/items/SlotName.h"

juce::String getSlotName (int slot)
{
    static const char* const notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return notes[slot % 12] + juce::String (slot / 12 + 1);
}

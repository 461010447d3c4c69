#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VendrilEngine;

/** What dropping one key on another does with the selected keys' loops, by the keyboard's
    "mappingMode" choice. */
enum class LoopMappingMode
{
    copy = 0,
    move = 1,
    chromatic = 2,
    slices = 3
};

/** Performs a key dropped on another key as one undoable transaction of the undo manager.
    Copy and Move give the keys from targetKey upward (up to the last slot) the loops of the
    selected keys, in selection order, as every selected key held them before the drop; Move then
    empties the selected keys that received no loop. A key that would get its own loop is left
    alone. Chromatic gives the keys within an octave either side of targetKey the source key's loop
    transposed by their distance from targetKey; Slices gives the keys from targetKey upward one
    slice each of the source key's loop. A drop on the source key itself does nothing.

    Returns the keys that Copy and Move filled, in order (the keyboard's new selection; its last
    key is the edit loop); empty for the other modes. Message thread. */
juce::Array<int> performLoopMapping (VendrilEngine& engine, juce::UndoManager& undoManager, LoopMappingMode mode,
                                     const juce::Array<int>& selection, int sourceKey, int targetKey);

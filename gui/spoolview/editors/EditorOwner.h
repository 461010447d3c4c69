#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SelectionWriter;

/** What the slice and pad editors need of the loop view that holds them: the writer that carries
    an edit to every selected key, the loop range that marks the slices inside it, and a repaint
    of the views that depend on the slices' directions. Message thread. */
class EditorOwner
{
public:
    virtual ~EditorOwner() = default;

    /** Writes the edit loop's parameters to every other selected key. */
    virtual const SelectionWriter& getSelectionWriter() const = 0;

    /** The edit loop's range as fractions of the loop: begin and end, end ≤ begin when the range
        wraps past the start, end 0 when it ends at the start. */
    virtual juce::Point<double> getCurrentLoopRange() const = 0;

    /** A slice's direction changed: views drawn from the slices' directions must be redrawn. */
    virtual void sliceDirectionsChanged() = 0;
};

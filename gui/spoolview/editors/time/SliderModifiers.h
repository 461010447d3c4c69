#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two mappings between a slider's thumb position (a proportion 0 to 1 of its track) and a
    parameter value. Both put the parameter's default in the middle of the track, so a double
    click that moves the thumb to 0.5 restores the default under either of them. Pure; any
    thread. */
namespace SliderModifiers
{
/** The middle of the track, where the default sits. */
inline constexpr float centreProportion = 0.5f;

/** A continuous track in two linear halves: minimum … centre on the left half, centre … maximum on
    the right half, so an asymmetric range still has its centre value in the middle. */
struct LinearModifier
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    float centre = 0.5f;

    /** The thumb position of a value, clamped to 0 to 1. A half of zero width (the centre at one
        end of the range) puts every value on its side in the middle rather than dividing by 0. */
    float toProportion (float value) const;

    /** The value at a thumb position: linear in each half. */
    float fromProportion (float proportion) const;
};

/** A track of evenly spaced choices. With k choices the track is divided into D = k − 1 steps when
    k is odd (the middle choice in the middle, the last choice at the right end) and into D = k
    steps when k is even (choice k/2 in the middle; the last step, up to the right end, still
    gives the last choice, so a drag to the end never leaves the choices). */
struct RasteredModifier
{
    juce::Array<double> choices;

    /** D, the number of steps of the track; 0 with fewer than two choices. */
    int steps() const;

    /** The position of the choice nearest to the value (the lower index on a tie): index / D. A
        single choice, or none, sits in the middle. */
    float toProportion (float value) const;

    /** The choice at index round(proportion × D), clamped to the choices; −1 when there are none. */
    float fromProportion (float proportion) const;
};
} // namespace SliderModifiers

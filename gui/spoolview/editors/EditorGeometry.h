#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The arithmetic of the slice editors (an exploded pie of one value per slice, drawn in a square
    of side w) and of the pads (squares whose horizontal and vertical positions are two normalized
    values), kept apart from the components so that each rule can be checked on its own.
    Positions around the pie follow the loop view: slice i of n covers the fractions i/n to
    (i + 1)/n, clockwise from 12 o'clock. Pure functions; any thread. */
namespace EditorGeometry
{
/** The full wedge's radius, of w/2. */
inline constexpr double valueRadiusProportion = 0.8;
/** How far each wedge is moved out along its middle, of the value radius, and the gap the hit
    area keeps beyond the value ring. */
inline constexpr double sliceGapProportion = 0.025;
/** Thickness of the ring drawn at a wedge's end, of the value radius. */
inline constexpr double valueRingProportion = 0.05;
/** A pointer closer than this (normalized) to a wedge's end shows its value and grabs it. */
inline constexpr double grabTolerance = 0.02;

/** The dark disc behind every editor: inset 0.04 and side 0.92 of the editor's height. */
juce::Rectangle<float> disc (float height);
inline constexpr float discAlpha = 0.75f;

/** The editors' texts are this high, of the editor's height. */
inline constexpr float fontHeightOfSide = 1.0f / 30.0f;

/** The value radius L = 0.4 w. */
double valueRadius (double width);

/** The radius where every wedge starts: (0.05 × 0.25 + 0.025) × w/2, so that a zero value still
    leaves a small hole in the middle. */
double innerRadius (double width);

/** Whether the point lies within (0.05 + 0.8 + 0.025) × w/2 of the centre: the value ring of a
    full wedge and its gap are part of the editor. */
bool insidePie (juce::Point<float> point, double width);

/** The slice of n under the point, −1 when there are none. */
int sliceAt (juce::Point<float> point, double width, int n);

/** (distance from the centre − inner radius) / value radius, clamped to 0 to 1. */
double normalizedAt (juce::Point<float> point, double width);

/** Whether a pointer at normalized distance pointer is close enough to a wedge ending at value
    to show its value or grab it (strictly closer than the grab tolerance). */
bool nearWedgeEnd (double pointer, double value);

/** The pointer projected onto the ray from the centre through grabPoint, which is extended to a
    distance of 2 w (so that a wedge can be pulled to its full length from anywhere on its ray);
    the projection stays on that segment and is rounded to whole pixels. A grab point on the
    centre gives the centre. */
juce::Point<float> projectOntoRay (juce::Point<float> pointer, juce::Point<float> grabPoint, double width);

/** One slice's new normalized value. */
struct SliceWrite
{
    int slice = 0;
    double normalized = 0.0;
};

/** The writes of one painting step from the previous slice (previousValue its normalized value)
    to the slice under the pointer (pointerValue the pointer's normalized distance): the shorter
    way round the circle (halves in integers, so with an even n a half turn goes forwards), every
    slice on the way after the previous one receives the linear ramp between the two values, the
    pointer's slice the pointer's value. When the pointer has not left the previous slice, or the
    previous slice is not below n, only the pointer's slice is written. Allocates the result. */
juce::Array<SliceWrite> paintRamp (int previousSlice, double previousValue, int pointerSlice, double pointerValue, int n);

/** For each of n slices whether it lies inside the loop range begin…end (fractions of the loop;
    end ≤ begin for a range that wraps past the start, end 0 for a range ending at the start):
    the walk starts inside when the range wraps, enters the range at the slice that holds begin
    and leaves it after the slice that holds end. Allocates the result. */
juce::Array<bool> slicesInsideRange (int n, double begin, double end);

/** The position of the point on a pad at padOrigin of side padSize: x from the left edge, y from
    the bottom edge, both of the side and clamped to 0 to 1. */
juce::Point<double> padPosition (juce::Point<float> point, juce::Point<float> padOrigin, float padSize);

/** The envelope pad's two values at a pointer x: the left half of the pad spans the attack, the
    right half the release, each clamped to 0 to 1. */
struct EnvelopeValues
{
    double attack = 0.0;
    double release = 0.0;
};
EnvelopeValues envelopeValuesAt (float x, float padLeft, float padSize);

/** Which envelope handle a drag moves. */
enum class EnvelopeHandle
{
    none,
    attack,
    release
};

/** The handle a drag takes from where it started: the one under the mouse-down point; with both
    under it, the release when the drag so far is at least as vertical as horizontal, else the
    attack. */
EnvelopeHandle chooseEnvelopeHandle (bool onAttack, bool onRelease, juce::Point<float> dragSoFar);

/** The fine strip beside a pad at origin o of side e: a bar from o + 0.1 e to o + 0.9 e widened
    by the handle's size s = 0.05 e at both ends, centred on x = o + 1.1 e. The pad is a centred
    square, so o is both its left and its top edge. */
juce::Rectangle<float> fineStrip (float padOrigin, float padSize);

/** The fine value at a pointer height in the strip: bottom 0, top 1, keeping half the handle's
    size (0.025 e) free at both ends; clamped to 0 to 1. */
double fineValueAt (float y, juce::Rectangle<float> strip, float padSize);
} // namespace EditorGeometry

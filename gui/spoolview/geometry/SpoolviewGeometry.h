#pragma once

#include "library/samples/PreparedSample.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The arithmetic of the circular loop view, kept apart from its components so that each rule
    can be checked on its own. A position in the loop is a fraction 0 ≤ p < 1 of the sample,
    drawn at the angle 2πp clockwise from 12 o'clock. Pure functions; any thread. */
namespace SpoolviewGeometry
{
/** Proportions of the loop view, of D = the smaller side of the view. */
inline constexpr float hitRadius = 0.49f;
/** The square that holds the markers, the range, the cursor and the editors. */
inline constexpr float markerSquareSide = 0.8f;
/** Inner edge of the marker ring, the grid ticks and the range band, of the outer radius. */
inline constexpr float ringInner = 0.92f;
/** The waveform's full radius, of the marker ring's radius. */
inline constexpr float waveformRadius = 0.9f;
/** The thinnest trace: a silent sample still shows a ring this far either side of half radius. */
inline constexpr float minimumTraceHalfWidth = 0.0025f;
/** The snap grid of snapping switched off has this many entries; no ticks are drawn for it. */
inline constexpr int offGridEntries = 1025;

/** The fraction of the loop at the point, seen from the centre: atan2 (x − cx, cy − y) / 2π, plus
    1 when negative, so 12 o'clock is 0 and values grow clockwise. */
double fractionAt (juce::Point<float> point, juce::Point<float> centre);

/** The entry of the grid nearest to f, walking the grid in order: at the first entry above f the
    closer of it and the entry before (the lower one on a tie; −100 before the first entry).
    When no entry is above f (also for an empty grid) f itself. A result of exactly 1 becomes 0. */
double snapToGrid (double f, const juce::Array<double>& grid);

/** A loop length brought into 0 < length ≤ 1: −0.25 gives 0.75, 0 gives 1, 1.25 gives 0.25. */
double wrapLength (double length);

/** A begin brought into 0 ≤ begin < 1. */
double wrapBegin (double begin);

/** What a mouse gesture on the marker ring moves. */
enum class DragTarget
{
    none,
    beginMarker,
    endMarker,
    range
};

/** The target a gesture takes at its first step: with the release flag (a plain click) or when
    either handle is nearer than the grab radius, the nearer marker (the end marker on a tie);
    else the range. Distances in whole pixels. */
DragTarget chooseTarget (int beginDistance, int endDistance, float grabRadius, bool release);

/** The writes of one drag step; a value is written only when its flag is set. */
struct DragWrites
{
    bool writeLength = false;
    double length = 0.0;
    bool writeBegin = false;
    double begin = 0.0;
};

/** One step of a drag of the target to the position p (already snapped), with dragStart the
    position of the previous step and begin, end the loop's pending range. The range moves its
    begin by p − dragStart, wrapped. A marker writes the new length (its end minus p for the begin
    marker, p minus the begin for the end marker, wrapped into 0 < length ≤ 1) and the begin
    marker its begin too; without the release flag a marker already at p writes nothing. The end
    is never written: it follows from begin and length. */
DragWrites dragStep (DragTarget target, double p, double dragStart, double begin, double end, bool release);

/** How the loop's slices play: boundaries (n + 1 fractions from 0 to 1) and one reverse flag per
    slice. */
struct SliceReverse
{
    juce::Array<double> boundaries;
    juce::Array<bool> reversed;
};

/** One closed outline of the waveform: for each of the 512 overview points j, the point at angle
    2πj/512 and radius outerRadius × h around the centre, h taken from the pair's maximum (upper
    trace, h = (max + 1)/2 raised to at least 0.5025, at most 1) or its minimum (lower trace,
    h = (min + 1)/2 lowered to at most 0.4975, at least −1). A reversed slice reads the overview
    mirrored inside the sample (f − start + 1 − end); a slice reads the forward overview when its
    flag equals globalReverse, else the reversed one. Points past the last slice are left out.
    Fewer than two boundaries or no flag read as one forward slice over the whole loop. Allocates
    the result. */
juce::Array<juce::Point<float>> waveformTrace (const PreparedSample::Overview& forward, const PreparedSample::Overview& reversed,
                                               const SliceReverse& slices, bool globalReverse, bool upperTrace,
                                               juce::Point<float> centre, float outerRadius);
} // namespace SpoolviewGeometry

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The arithmetic of the ring of tabs around the loop view. Every tab covers the same square,
    centred on the loop view; a tab is a ring segment around its centre angle (radians clockwise
    from 12 o'clock), and its label is a line of glyphs bent onto the circle. Pure functions; any
    thread. */
namespace TabGeometry
{
/** The segment's angular width, π/8 less 5 %: the action tabs, π/8 apart, keep a small gap between
    them, while the mode tabs, π/16 apart, overlap their neighbours. */
inline constexpr float segmentWidth = juce::MathConstants<float>::pi / 8.0f * 0.95f;
/** The segment's inner edge, of the radius. */
inline constexpr float innerProportion = 0.9f;
/** The label font's height, of the tab's height. */
inline constexpr float fontHeightProportion = 0.03125f;
/** The hit test flattens the outline's arcs into lines no further than this from the curve. */
inline constexpr float hitTolerance = 1.0f;

/** How a tab's label is read: a mode tab's from outside the circle, an action tab's from inside,
    turned by a further half turn. */
enum class TabKind
{
    mode,
    action
};

/** The ring segment of a tab of the given size: the pie segment of the bounds inset by 1 px, from
    angle − segmentWidth/2 to angle + segmentWidth/2, between 90 % and 100 % of the radius. */
juce::Path outline (juce::Rectangle<float> localBounds, float angle);

/** Whether the point lies inside the outline, its curves flattened to within the hit tolerance. */
bool hits (const juce::Path& outline, juce::Point<float> point);

/** The angle from one direction to another around the circle, the shorter way (radians, any
    turn): from −π to π, positive clockwise. */
float angularOffset (float from, float to);

/** The offsets from its centre angle (radians, anticlockwise negative) between which the tab at
    angles[index] answers a click: half way to the nearest other tab on either side, at most half
    the segment's width. Neighbouring mode tabs lie π/16 apart with segments π/8 × 0.95 wide, so
    each covers most of its neighbours' segments; cut at the middle between two centres, every
    point of the overlap belongs to the tab nearer in angle, every tab keeps a wedge of its own
    around its centre, and a side without a near neighbour keeps the whole segment. */
juce::Range<float> angularReach (const juce::Array<float>& angles, int index);

/** The bend of one glyph of a label of width labelWidth on a tab of half side halfSide: with
    P = (glyphCentre − labelWidth/2)/halfSide and U = halfSide × (1 − cos P), a mode tab's glyph
    turns by P about (glyphCentre, baseline) and moves down by U, an action tab's turns by −P and
    moves up by U. A glyph in the middle of the label is left as it is; glyphs further out lean
    along the circle and drop towards it. */
juce::AffineTransform glyphBend (float glyphCentre, float baseline, float labelWidth, float halfSide, TabKind kind);

/** The placement of the bent label line on a tab of the given size: centred over the middle of
    the top edge (a mode tab's baseline 0.037 × height down, an action tab's 0.983 × height down)
    and turned about the centre by the tab's angle, an action tab's by a further half turn. */
juce::AffineTransform linePlacement (float labelWidth, juce::Rectangle<float> localBounds, float angle, TabKind kind);

/** The label's glyph outlines laid out as one line in the face at the label height (the tab's
    height × fontHeightProportion), each glyph bent onto the circle
    (glyphBend about its horizontal centre and its baseline) and the line placed on the tab
    (linePlacement), all in one path in the tab's coordinates. Allocates. */
juce::Path bentLabel (const juce::String& text, const juce::Font& face, juce::Rectangle<float> localBounds, float angle, TabKind kind);
} // namespace TabGeometry

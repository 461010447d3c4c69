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

/** The part of the segment a tab answers clicks in and is drawn as: the same ring, from angle +
    reach's start to angle + reach's end. Mode tabs' segments overlap their neighbours'; drawn
    whole, their edges would run through the neighbours' labels, while their cells lie side by
    side. */
juce::Path cell (juce::Rectangle<float> localBounds, float angle, juce::Range<float> reach);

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

/** The label's glyph outlines laid out as one line in the font as given (its height and
    horizontal scale), each glyph bent onto the circle (glyphBend about its horizontal centre and
    its baseline) and the line placed on the tab (linePlacement), all in one path in the tab's
    coordinates. Allocates. */
juce::Path bentLine (const juce::String& text, const juce::Font& font, juce::Rectangle<float> localBounds, float angle, TabKind kind);

/** bentLine in the face at the label height (the tab's height × fontHeightProportion). */
juce::Path bentLabel (const juce::String& text, const juce::Font& face, juce::Rectangle<float> localBounds, float angle, TabKind kind);

/** Of a tab's own wedge on either side of its centre (its angular reach), the share its label may
    cover; the rest keeps a label's ink clear of its neighbours'. */
inline constexpr float labelReachProportion = 0.85f;

/** How far a label's letters may be narrowed before it is made smaller: condensed capitals stay
    readable, and the label keeps more of its height. */
inline constexpr float minimumLabelWidthScale = 0.6f;

/** The smallest range of angles (radians, offsets from the angle, anticlockwise negative) that
    holds every point of the path, its curves flattened, seen from the centre; empty for an empty
    path. */
juce::Range<float> angularExtent (const juce::Path& path, juce::Point<float> centre, float angle);

/** bentLabel fitted into the tab's reach: while the label's ink spans more than
    labelReachProportion of the reach on either side of the angle, its letters are narrowed (down to
    minimumLabelWidthScale) and then its height reduced, in proportion to the excess, and the label
    is laid out again. A label that fits keeps the full label height. Ten mode tabs π/16 apart have
    a reach of π/32 on either side, far less than their longest labels take at the full height;
    fitted, every label stays inside its own wedge, so no two labels' ink meets. Allocates. */
juce::Path fittedLabel (const juce::String& text, const juce::Font& face, juce::Rectangle<float> localBounds, float angle, TabKind kind,
                        juce::Range<float> reach);
} // namespace TabGeometry

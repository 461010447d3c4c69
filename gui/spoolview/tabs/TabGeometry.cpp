/*
 * Computes the segments, click areas and bent labels of the tabs as paths in a tab's own
 * coordinates. A label is made in stages: its glyphs are set on a straight line at the origin,
 * each is bent, the line is turned to the tab's angle, and the result is measured and laid out
 * smaller until it fits. The placement takes the bounds to be square with their corner at the
 * origin.
 */
#include "gui/spoolview/tabs/TabGeometry.h"

#include <cmath>

namespace TabGeometry
{
namespace
{
/** The baselines of the two kinds of label line, of the tab's height, before the line is turned. */
constexpr float modeBaselineProportion = 0.037f;
constexpr float actionBaselineProportion = 0.983f;
} // namespace

juce::Path outline (juce::Rectangle<float> localBounds, float angle)
{
    juce::Path segment;
    segment.addPieSegment (localBounds.reduced (1.0f), angle - segmentWidth / 2.0f, angle + segmentWidth / 2.0f, innerProportion);
    return segment;
}

juce::Path cell (juce::Rectangle<float> localBounds, float angle, juce::Range<float> reach)
{
    juce::Path segment;
    segment.addPieSegment (localBounds.reduced (1.0f), angle + reach.getStart(), angle + reach.getEnd(), innerProportion);
    return segment;
}

bool hits (const juce::Path& outline, juce::Point<float> point)
{
    return outline.contains (point, hitTolerance);
}

float angularOffset (float from, float to)
{
    // The remainder picks the nearest whole turn, so from 0.1 to 6.2 gives 6.1 − 2π, about −0.18,
    // rather than 6.1.
    return std::remainder (to - from, juce::MathConstants<float>::twoPi);
}

juce::Range<float> angularReach (const juce::Array<float>& angles, int index)
{
    // Starting at half the segment's width caps the result: a tab π/16 away cuts its side from
    // about 0.187 to π/32, about 0.098, while a distant one changes nothing.
    float anticlockwise = segmentWidth / 2.0f, clockwise = segmentWidth / 2.0f;
    for (int i = 0; i < angles.size(); ++i)
    {
        if (i == index)
            continue;
        const float offset = angularOffset (angles[index], angles[i]);
        if (offset >= 0.0f)
            clockwise = juce::jmin (clockwise, offset / 2.0f);
        else
            anticlockwise = juce::jmin (anticlockwise, -offset / 2.0f);
    }
    return { -anticlockwise, clockwise };
}

juce::AffineTransform glyphBend (float glyphCentre, float baseline, float labelWidth, float halfSide, TabKind kind)
{
    // The distance from the line's middle is taken as arc length, which divided by the radius
    // gives the angle. With a half side of 200, a label 100 wide and a glyph centred at 90, p is
    // 0.2 and u about 4 px.
    const float p = (glyphCentre - labelWidth / 2.0f) / halfSide;
    const float u = halfSide - halfSide * std::cos (p);
    if (kind == TabKind::mode)
        return juce::AffineTransform::rotation (p, glyphCentre, baseline).translated (0.0f, u);
    return juce::AffineTransform::rotation (-p, glyphCentre, baseline).translated (0.0f, -u);
}

juce::AffineTransform linePlacement (float labelWidth, juce::Rectangle<float> localBounds, float angle, TabKind kind)
{
    const float halfSide = localBounds.getWidth() / 2.0f;
    const float height = localBounds.getHeight();
    const bool mode = kind == TabKind::mode;
    // At a height of 400 a mode baseline lies 14.8 px below the top. An action baseline lies 393.2
    // px down, near the bottom, with its letters rising towards the centre; the extra half turn
    // brings it to the tab's angle, 6.8 px from the edge.
    return juce::AffineTransform::translation (halfSide - labelWidth / 2.0f,
                                               (mode ? modeBaselineProportion : actionBaselineProportion) * height)
        .rotated (mode ? angle : angle + juce::MathConstants<float>::pi, halfSide, halfSide);
}

juce::Path bentLine (const juce::String& text, const juce::Font& font, juce::Rectangle<float> localBounds, float angle, TabKind kind)
{
    juce::GlyphArrangement line;
    // The line starts at x = 0 because glyphBend takes half the label's width as the middle.
    line.addLineOfText (font, text, 0.0f, 0.0f);
    const float labelWidth = font.getStringWidthFloat (text);
    const float halfSide = localBounds.getWidth() / 2.0f;
    const auto placement = linePlacement (labelWidth, localBounds, angle, kind);

    juce::Path label;
    for (int i = 0; i < line.getNumGlyphs(); ++i)
    {
        const auto& glyph = line.getGlyph (i);
        juce::Path outline;
        glyph.createPath (outline);
        const float centre = (glyph.getLeft() + glyph.getRight()) / 2.0f;
        // The bend works in the straight line's coordinates, so it has to come before the
        // placement.
        label.addPath (outline, glyphBend (centre, glyph.getBaselineY(), labelWidth, halfSide, kind).followedBy (placement));
    }
    return label;
}

juce::Path bentLabel (const juce::String& text, const juce::Font& face, juce::Rectangle<float> localBounds, float angle, TabKind kind)
{
    return bentLine (text, face.withHeight (fontHeightProportion * localBounds.getHeight()), localBounds, angle, kind);
}

juce::Range<float> angularExtent (const juce::Path& path, juce::Point<float> centre, float angle)
{
    // A default range is 0 to 0; without this flag the first union would pull 0 into the extent of
    // a path lying wholly to one side.
    bool any = false;
    juce::Range<float> extent;
    for (juce::PathFlatteningIterator it (path); it.next();)
        for (const juce::Point<float> point : { juce::Point<float> (it.x1, it.y1), juce::Point<float> (it.x2, it.y2) })
        {
            const float offset = angularOffset (angle, centre.getAngleToPoint (point));
            extent = any ? extent.getUnionWith (offset) : juce::Range<float> (offset, offset);
            any = true;
        }
    return extent;
}

juce::Path fittedLabel (const juce::String& text, const juce::Font& face, juce::Rectangle<float> localBounds, float angle, TabKind kind,
                        juce::Range<float> reach)
{
    const auto centre = localBounds.getCentre();
    // The label is centred on the angle, so the narrower side of the reach limits both halves.
    const float allowed = labelReachProportion * juce::jmin (-reach.getStart(), reach.getEnd());
    auto font = face.withHeight (fontHeightProportion * localBounds.getHeight());
    auto label = bentLabel (text, face, localBounds, angle, kind);

    // The angles of the glyphs grow almost in proportion to the line's width; the bend and the
    // ends of the outlines make the rest, which a further round or two removes.
    constexpr int maximumRounds = 8;
    for (int round = 0; round < maximumRounds; ++round)
    {
        const auto extent = angularExtent (label, centre, angle);
        const float needed = juce::jmax (-extent.getStart(), extent.getEnd());
        // An empty label has an extent of 0 to 0 and leaves at once. If the rounds run out, the
        // last layout is returned as it is.
        if (needed <= allowed)
            break;

        // This is the horizontal scale that would fit by narrowing alone. If a label at scale 1
        // needs twice what is allowed, width is 0.5; the scale stops at 0.6 and the height is
        // multiplied by 0.5 / 0.6, about 0.83, which together still halve the line. Above 0.6 the
        // height stays unchanged.
        const float width = font.getHorizontalScale() * allowed / needed;
        const float narrowed = juce::jmax (minimumLabelWidthScale, width);
        font = font.withHorizontalScale (narrowed).withHeight (font.getHeight() * width / narrowed);
        label = bentLine (text, font, localBounds, angle, kind);
    }
    return label;
}
} // namespace TabGeometry

/*
 * Draws the attack and release times as a four-cornered shape, with one handle on the upper edge
 * and one on the lower. The constructor names the two parameters, both spread by a square root. On
 * each paint the normalized values become two horizontal positions, from which the shape, the
 * rails, the handles and the texts all follow. Painting also rebuilds the stored handle paths, so
 * these match what was last drawn.
 */
#include "gui/spoolview/editors/xy/XyModeEditorEnvelope.h"

#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorValueTexts.h"

namespace
{
constexpr float handleOfPad = 0.08f;
constexpr float guideOfPad = 0.016f;
} // namespace

XyModeEditorEnvelope::XyModeEditorEnvelope (EditorOwner& editorOwner)
    : SeparateXyModeEditor (editorOwner, { "Attack", "editLoop.envelopeAttack", { NormalizerChoice::Kind::squareRoot, 0.0f } },
                            { "Release", "editLoop.envelopeRelease", { NormalizerChoice::Kind::squareRoot, 0.0f } })
{
}

void XyModeEditorEnvelope::getValueTexts (juce::String& xText, juce::String& yText) const
{
    xText = EditorValueTexts::milliseconds (getXValue());
    yText = EditorValueTexts::milliseconds (getYValue());
}

void XyModeEditorEnvelope::paintPad (juce::Graphics& g, float e, float o)
{
    // Each time has half the pad's width. On a pad of side 200 at origin 0, normalized values of
    // 0.5 put the attack handle at 50 and the release handle at 150; top and bottom are 50 and
    // 150.
    const float ax = o + 0.5f * getNormalizedX() * e;
    const float rx = o + (0.5f + 0.5f * getNormalizedY()) * e;
    const float mid = o + e / 2.0f;
    const float top = o + 0.25f * e;
    const float bottom = o + 0.75f * e;
    const float k = handleOfPad * e;
    const float t = guideOfPad * e;

    juce::Path shape;
    // The two triangles share the edge from lower left to top middle, so together they fill the
    // whole outline without overlap.
    shape.addTriangle (o, bottom, ax, top, mid, top);
    shape.addTriangle (o, bottom, mid, top, rx, bottom);
    g.setColour (Palette::highlightBrightColour);
    g.fillPath (shape);

    g.setColour (Palette::highlightColour.darker (1.0f));
    g.drawLine (mid, top, mid, bottom, 1.0f);
    g.setColour (Palette::highlightBrightColour);
    // The rails are drawn over their full half first. Further down, the stretch between each
    // handle and the middle is covered in the other colour, so the order of these lines matters.
    g.drawLine (o, top, mid, top, t);
    g.drawLine (mid, bottom, o + e, bottom, t);

    g.setColour (Palette::highlightColour);
    const float dashes[] = { 2.0f, 2.0f };
    g.drawDashedLine ({ o, bottom, ax, top }, dashes, 2, 1.0f);
    g.drawDashedLine ({ mid, top, rx, bottom }, dashes, 2, 1.0f);
    g.drawLine (o, bottom, mid, bottom, 1.0f);
    g.drawLine (ax, top, mid, top, t);
    g.drawLine (mid, bottom, rx, bottom, t);

    // Clearing comes first because the paths outlive the paint; otherwise each repaint would add
    // another ellipse at an old position.
    attackHandle.clear();
    attackHandle.addEllipse (juce::Rectangle<float> (k, k).withCentre ({ ax, top }));
    releaseHandle.clear();
    releaseHandle.addEllipse (juce::Rectangle<float> (k, k).withCentre ({ rx, bottom }));
    fillRing (g, { ax, top }, k, 0.6f);
    fillRing (g, { rx, bottom }, k, 0.6f);

    juce::String attackText, releaseText;
    getValueTexts (attackText, releaseText);
    const float th = font.getHeight();
    g.setFont (font);
    // Each text starts one pixel right of its ring and ends two pixels above the rail, so it moves
    // along with the handle.
    g.drawText (attackText, juce::Rectangle<float> (ax + k / 2.0f + 1.0f, top - 2.0f - th, e, th), juce::Justification::bottomLeft, false);
    g.drawText (releaseText, juce::Rectangle<float> (rx + k / 2.0f + 1.0f, bottom - 2.0f - th, e, th), juce::Justification::bottomLeft, false);
    g.drawText (xAxis.label, juce::Rectangle<float> (o, o + 0.85f * e, e / 2.0f, th), juce::Justification::topLeft, false);
    g.drawText (yAxis.label, juce::Rectangle<float> (o + e / 2.0f, o + 0.85f * e, e / 2.0f, th), juce::Justification::topRight, false);
}

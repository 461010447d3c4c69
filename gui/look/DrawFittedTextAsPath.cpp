/*
 * Lays the text out as glyphs, gathers them in one path and paints it twice, so the caller must
 * set both font and colour on the context beforehand.
 */
#include "gui/look/DrawFittedTextAsPath.h"

void drawFittedTextAsPath (juce::Graphics& g, juce::String text, float x, float y, float width, float height,
                           juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, x, y, width, height, justification, maximumLines, minimumHorizontalScale);

    juce::Path outline;
    glyphs.createPath (outline);
    g.fillPath (outline);
    g.strokePath (outline, juce::PathStrokeType (0.1f));
}

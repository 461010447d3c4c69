#include "gui/look/Artwork.h"

#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/Palette.h"

namespace
{
/** The text in the embedded bold face, its letters spread evenly so that its ink runs from the
    image's left edge to its right edge (less the margin), centred vertically in the given band.
    The face is named, not taken from the default look, so the picture is the same whatever look
    is installed. */
void drawSpreadText (juce::Graphics& g, const juce::String& text, float fontHeight, juce::Rectangle<float> band, float margin)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (getBoldTypeface()).withHeight (fontHeight), text, 0.0f, 0.0f);
    const auto ink = glyphs.getBoundingBox (0, -1, true);
    const int gaps = glyphs.getNumGlyphs() - 1;
    const float spread = gaps > 0 ? (band.getWidth() - 2.0f * margin - ink.getWidth()) / (float) gaps : 0.0f;
    for (int i = 1; i <= gaps; ++i)
        glyphs.moveRangeOfGlyphs (i, 1, spread * (float) i, 0.0f);

    glyphs.moveRangeOfGlyphs (0, -1, band.getX() + margin - ink.getX(), band.getCentreY() - ink.getCentreY());
    glyphs.draw (g);
}
} // namespace

juce::Image Artwork::makeWordMark()
{
    juce::Image image (juce::Image::ARGB, 287, 27, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    drawSpreadText (g, "QUELLMARK", 22.0f, image.getBounds().toFloat(), 1.0f);
    return image;
}

juce::Image Artwork::makeProductLogo()
{
    juce::Image image (juce::Image::ARGB, 208, 31, true);
    juce::Graphics g (image);
    g.setColour (Palette::highlightColour);
    drawSpreadText (g, "VENDRIL 2", 26.0f, { 0.0f, 0.0f, 208.0f, 27.0f }, 1.0f);
    g.setColour (Palette::highlightColour.withAlpha (0.5f));
    g.fillRect (0, 29, 208, 2);
    return image;
}

juce::Image Artwork::makeIcon()
{
    // A spool: a reel with its hub, and the tape running off it across the whole width.
    juce::Image image (juce::Image::ARGB, 31, 27, true);
    juce::Graphics g (image);
    g.setColour (Palette::highlightColour);
    g.drawEllipse (4.5f, 1.5f, 22.0f, 22.0f, 3.0f);
    g.fillEllipse (11.5f, 8.5f, 8.0f, 8.0f);
    g.fillRect (0, 23, 31, 3);
    return image;
}

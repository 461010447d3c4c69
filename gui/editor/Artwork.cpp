/*
 * Draws the text images and the icon in code, with the two text images sharing one helper that
 * sets a single bold line.
 */
#include "gui/editor/Artwork.h"

#include "gui/editor/look/Palette.h"

namespace
{
juce::Image makeTextImage (int width, int height, const juce::String& text, juce::Colour colour, float fontHeight,
                           juce::Justification justification)
{
    // Cleared to transparent, so what lies behind shows around the glyphs.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    g.drawFittedText (text, image.getBounds(), justification, 1);
    return image;
}
} // namespace

juce::Image Artwork::makeWordMark()
{
    return makeTextImage (287, 27, "QUELLMARK", juce::Colours::white.withAlpha (0.8f), 20.0f, juce::Justification::centredRight);
}

juce::Image Artwork::makeProductLogo()
{
    auto image = makeTextImage (208, 31, "VENDRIL 2", Palette::highlightColour, 28.0f, juce::Justification::centredLeft);
    juce::Graphics g (image);
    g.setColour (Palette::highlightColour.withAlpha (0.5f));
    // Covers rows 29 and 30, the last two of the image's 31.
    g.fillRect (0, 29, 208, 2);
    return image;
}

juce::Image Artwork::makeIcon()
{
    juce::Image image (juce::Image::ARGB, 31, 27, true);
    juce::Graphics g (image);
    g.setColour (Palette::highlightColour);
    // The 3 px stroke straddles the outline, so the ring spans 0 to 27 vertically, the full
    // height; the dot shares its centre (15, 13.5).
    g.drawEllipse (3.0f, 1.5f, 24.0f, 24.0f, 3.0f);
    g.fillEllipse (11.0f, 9.5f, 8.0f, 8.0f);
    return image;
}

#include "gui/shell/ImagePainter.h"

#include <gtest/gtest.h>

namespace
{
// The image fills the component's width or height, whichever it meets first, centred with
// integer halves.
TEST (ImagePainter, FitsTheImageInProportionAndCentresIt)
{
    struct Case
    {
        juce::Rectangle<int> image;
        int width, height;
        juce::Rectangle<int> drawn;
    };
    const Case cases[] = {
        { { 200, 100 }, 100, 100, { 0, 25, 100, 50 } }, // wide image: full width
        { { 100, 200 }, 100, 100, { 25, 0, 50, 100 } }, // tall image: full height
        { { 287, 27 }, 125, 24, { 0, 6, 125, 12 } }, // the word mark in its place at 525 × 700
        { { 31, 27 }, 14, 24, { 0, 6, 14, 12 } }, // the icon in its place
        { { 100, 100 }, 101, 50, { 25, 0, 50, 50 } }, // odd remainder: integer half
    };

    for (const auto& c : cases)
        EXPECT_EQ (ImagePainter::getDrawnArea (c.image, c.width, c.height), c.drawn) << c.image.toString() << " in " << c.width << "x" << c.height;
}

// What it paints lands where the fit says: a red 200 × 100 image in a 100 × 100 painter covers
// rows 25 to 74 and nothing else. It draws through its look-and-feel, which the main component
// makes a plain one of its own; whatever look is JUCE's default does not matter.
TEST (ImagePainter, PaintsTheImageIntoItsFittedArea)
{
    juce::Image red (juce::Image::ARGB, 200, 100, true);
    red.clear (red.getBounds(), juce::Colours::red);

    juce::LookAndFeel_V1 plain;
    ImagePainter painter;
    painter.setLookAndFeel (&plain);
    painter.setImage (red);
    painter.setSize (100, 100);
    const auto snapshot = painter.createComponentSnapshot (painter.getLocalBounds());

    for (const auto& [y, covered] : { std::pair { 0, false }, { 24, false }, { 25, true }, { 50, true }, { 74, true }, { 75, false }, { 99, false } })
        for (const int x : { 0, 50, 99 })
            EXPECT_EQ (snapshot.getPixelAt (x, y).getAlpha() > 200 && snapshot.getPixelAt (x, y).getRed() > 200, covered) << x << "," << y;

    bool self = true, children = true;
    painter.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}
} // namespace

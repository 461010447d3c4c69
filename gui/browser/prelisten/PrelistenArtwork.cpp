#include "gui/browser/prelisten/PrelistenArtwork.h"

#include "gui/look/Palette.h"

#include <functional>

namespace PrelistenArtwork
{
namespace
{
/** Three images of the size: the sign in the dim orange, in full orange, and the pressed sign
    (drawn by pressedSign, or the normal one in full orange moved by one pixel). */
ButtonImages makeButton (int width, int height, const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& sign,
                         const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& pressedSign = nullptr)
{
    const auto draw = [&] (juce::Colour colour, bool pressed) {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        auto area = juce::Rectangle<float> ((float) width, (float) height).reduced (1.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
        if (pressed && pressedSign != nullptr)
            pressedSign (g, area);
        else
            sign (g, pressed ? area.translated (1.0f, 1.0f) : area);
        return image;
    };
    return { draw (Palette::highlightDimColour, false), draw (Palette::highlightColour, false), draw (Palette::highlightColour, true) };
}

/** A triangle pointing right (or left) in the box, filled with the current colour. */
void fillTriangle (juce::Graphics& g, juce::Rectangle<float> box, bool right)
{
    juce::Path p;
    if (right)
        p.addTriangle (box.getTopLeft(), box.getBottomLeft(), { box.getRight(), box.getCentreY() });
    else
        p.addTriangle (box.getTopRight(), box.getBottomRight(), { box.getX(), box.getCentreY() });
    g.fillPath (p);
}

/** Two triangles and a bar: skip to the next (or previous) sample. */
void drawSkip (juce::Graphics& g, juce::Rectangle<float> area, bool next)
{
    auto box = area.withSizeKeepingCentre (area.getHeight() * 0.9f, area.getHeight() * 0.5f);
    const auto bar = next ? box.removeFromRight (3.0f) : box.removeFromLeft (3.0f);
    g.fillRect (bar);
    fillTriangle (g, box.removeFromLeft (box.getWidth() / 2.0f), next);
    fillTriangle (g, box, next);
}

juce::Image makeStar (bool filled)
{
    juce::Image image (juce::Image::ARGB, 32, 31, true);
    juce::Graphics g (image);
    juce::Path star;
    star.addStar ({ 16.0f, 16.0f }, 5, 5.5f, 13.5f, 0.0f);
    g.setColour (Palette::highlightColour);
    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.5f));
    return image;
}
} // namespace

ButtonImages makePlayButton()
{
    return makeButton (
        28, 28, [] (juce::Graphics& g, juce::Rectangle<float> area) { fillTriangle (g, area.withSizeKeepingCentre (10.0f, 12.0f).translated (1.0f, 0.0f), true); },
        [] (juce::Graphics& g, juce::Rectangle<float> area) {
            auto bars = area.withSizeKeepingCentre (10.0f, 12.0f);
            g.fillRect (bars.removeFromLeft (3.5f));
            g.fillRect (bars.removeFromRight (3.5f));
        });
}

ButtonImages makePreviousButton()
{
    return makeButton (40, 28, [] (juce::Graphics& g, juce::Rectangle<float> area) { drawSkip (g, area, false); });
}

ButtonImages makeNextButton()
{
    return makeButton (40, 28, [] (juce::Graphics& g, juce::Rectangle<float> area) { drawSkip (g, area, true); });
}

ButtonImages makeLoadButton()
{
    // An arrow down onto a bar: the sample goes onto a key.
    return makeButton (32, 28, [] (juce::Graphics& g, juce::Rectangle<float> area) {
        auto box = area.withSizeKeepingCentre (12.0f, 14.0f);
        g.fillRect (box.removeFromBottom (2.0f));
        box.removeFromBottom (2.0f);
        g.fillRect (box.removeFromTop (5.0f).withSizeKeepingCentre (4.0f, 5.0f));
        juce::Path head;
        head.addTriangle (box.getTopLeft(), box.getTopRight(), { box.getCentreX(), box.getBottom() });
        g.fillPath (head);
    });
}

juce::Image makeFilledStar()
{
    return makeStar (true);
}

juce::Image makeEmptyStar()
{
    return makeStar (false);
}
} // namespace PrelistenArtwork

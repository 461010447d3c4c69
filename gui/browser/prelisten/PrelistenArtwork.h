#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The artwork of the prelisten area, drawn by code at its native sizes on a transparent ground:
    the play button (28 × 28), previous and next (40 × 28), load (32 × 28), each as normal,
    mouse-over and pressed image, and the filled and the empty rating star (32 × 31). The pressed
    play image is the pause sign, which the button also shows while it is on. Each call draws
    new images. */
namespace PrelistenArtwork
{
struct ButtonImages
{
    juce::Image normal, over, pressed;
};

ButtonImages makePlayButton();
ButtonImages makePreviousButton();
ButtonImages makeNextButton();
ButtonImages makeLoadButton();

juce::Image makeFilledStar();
juce::Image makeEmptyStar();
} // namespace PrelistenArtwork

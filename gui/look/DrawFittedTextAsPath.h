#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws text fitted into a rectangle as Graphics::drawFittedText lays it out (the context's current
    font, justification, line limit, minimum horizontal scale), but as one outline filled and then
    stroked 0.1 px wide in the current colour, which reads a little heavier on dark backgrounds. */
void drawFittedTextAsPath (juce::Graphics& g, juce::String text, float x, float y, float width, float height,
                           juce::Justification justification, int maximumLines, float minimumHorizontalScale);

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The browser screen of the main component. It fills itself with the background colour, and a
    horizontal drag of more than 10 pixels on it switches the main component to the loop view. */
class BrowserScreen final : public juce::Component
{
public:
    BrowserScreen();

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& event) override;
};

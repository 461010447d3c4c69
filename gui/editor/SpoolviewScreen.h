#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The loop view screen of the main component, as far as it exists: a panel on which a
    horizontal drag of more than 10 pixels switches the main component to the browser. */
class SpoolviewScreen final : public juce::Component
{
public:
    SpoolviewScreen();

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& event) override;
};

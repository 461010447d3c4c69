#pragma once

#include "gui/editor/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A named panel that holds the place of a part of the main component not built yet (the key
    area, the menu area, the top bar, the loop information line): it fills itself with its colour
    (none for the parts that sit on the main component's black band) and lets clicks through to
    what lies beneath. */
class PanelStandIn final : public juce::Component
{
public:
    explicit PanelStandIn (const juce::String& name, juce::Colour fill = Palette::panelColour) : juce::Component (name), colour (fill)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    const juce::Colour colour;
};

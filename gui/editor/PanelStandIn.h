#pragma once

#include "gui/editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A named panel that holds the place of a part of the main component not built yet (the key
    area, the menu area, the top bar, the loop information line): it paints itself in the panel
    colour and lets clicks through to what lies beneath. */
class PanelStandIn final : public juce::Component
{
public:
    explicit PanelStandIn (const juce::String& name) : juce::Component (name) { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::panelColour); }
};

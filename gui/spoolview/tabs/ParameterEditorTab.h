#pragma once

#include "gui/spoolview/tabs/SpoolviewTab.h"

/** The base of the action tabs, on the upper right of the ring: no editors of its own, the label
    turned a further half turn, read from inside the circle. Message thread. */
class ParameterEditorTab : public SpoolviewTab
{
public:
    ParameterEditorTab (TabOwner& owner, const juce::String& label, float angle, const juce::String& tooltip);
};

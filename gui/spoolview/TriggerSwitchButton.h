#pragma once

#include "framework/api/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VendrilEngine;

/** The round switch in the middle of the loop view: shows "triggerSwitch" (dark orange centre
    while on, black while off) and toggles it on a press. Message thread. */
class TriggerSwitchButton final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    /** The centre's inset from each side, of the switch's width. */
    static constexpr float inset = 0.15f;

    TriggerSwitchButton() = default;
    ~TriggerSwitchButton() override;

    /** Takes "triggerSwitch" and repaints on each of its changes. */
    void connect (VendrilEngine& engine);

    /** Inside the ellipse of the bounds. */
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    /** Writes the opposite of the current value, to this switch only. */
    void mouseDown (const juce::MouseEvent& event) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    hrbControllableAPI::ParameterPtr triggerSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerSwitchButton)
};

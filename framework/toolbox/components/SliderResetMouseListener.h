#pragma once

#include "framework/api/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableToolbox
{
/** Ctrl-click (a click without dragging, with the command key) on a widget resets its parameter's
    value to the default: through the host as one gesture when the parameter is automated. An
    undefined default resets nothing. Registered with the widget for its lifetime. */
class SliderResetMouseListener final : public juce::MouseListener
{
public:
    SliderResetMouseListener (juce::Component& widget, hrbControllableAPI::Parameter& parameter);
    ~SliderResetMouseListener() override;

    void mouseUp (const juce::MouseEvent& event) override;

    void resetToDefault();

private:
    juce::Component::SafePointer<juce::Component> widget;
    const hrbControllableAPI::ParameterPtr parameter;
};
} // namespace hrbControllableToolbox

#pragma once

#include "framework/toolbox/widgets/WidgetUpdater.h"

namespace hrbControllableToolbox
{
/** Shows a value or list entry, read as a bool, as a toggle button's state. */
class ToggleButtonChangeListener final : public WidgetUpdater<juce::Button>
{
public:
    ToggleButtonChangeListener (juce::Button& button, hrbControllableAPI::Parameter& parameter, int listIndex)
        : WidgetUpdater (button, parameter, listIndex)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override
    {
        if (value.getAsBool() != widget->getToggleState())
            widget->setToggleState (value.getAsBool(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"

namespace hrbControllableToolbox
{
/** A toggle button bound to a bool value or list entry: a click writes the button's new state
    (through the host as one gesture when the parameter's value is automated), and the button
    then shows what was stored. */
class ParameterToggleButtonListener final : public BoundWidgetListener<juce::Button, bool>
{
public:
    ParameterToggleButtonListener (juce::Button& button, hrbControllableAPI::Parameter& parameter, int listIndex)
        : BoundWidgetListener (button, parameter, listIndex)
    {
    }

    void buttonClicked (juce::Button*) override
    {
        if (widget == nullptr || getTargetValue() == nullptr)
            return;

        const bool state = widget->getToggleState();

        if (auto* handle = getAutomationHandle())
        {
            handle->beginGesture();
            handle->setBool (state);
            handle->endGesture();
        }
        else
        {
            writeIfChanged (state);
        }

        widget->setToggleState (read(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

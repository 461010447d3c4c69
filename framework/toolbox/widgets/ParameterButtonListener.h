#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"

namespace hrbControllableToolbox
{
/** A plain button bound to a bool parameter: each click negates the value (through the host as
    one gesture when the parameter is automated) and the button shows the result. */
class ParameterButtonListener final : public BoundWidgetListener<juce::Button, bool>
{
public:
    ParameterButtonListener (juce::Button& button, hrbControllableAPI::Parameter& parameter)
        : BoundWidgetListener (button, parameter, -1)
    {
    }

    void buttonClicked (juce::Button*) override
    {
        const bool negated = ! read();

        if (auto* handle = getAutomationHandle())
        {
            handle->beginGesture();
            handle->setBool (negated);
            handle->endGesture();
        }
        else
        {
            write (negated);
        }

        if (widget != nullptr)
            widget->setToggleState (read(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

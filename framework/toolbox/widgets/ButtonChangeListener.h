/*
 * Carries a bool parameter's value one way, into the toggle state of a juce::Button.
 */
#pragma once

#include "framework/toolbox/widgets/WidgetUpdater.h"

namespace hrbControllableToolbox
{
/** Shows a bool parameter's value as a plain button's toggle state. */
class ButtonChangeListener final : public WidgetUpdater<juce::Button>
{
public:
    ButtonChangeListener (juce::Button& button, hrbControllableAPI::Parameter& parameter)
        : WidgetUpdater (button, parameter, -1)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override
    {
        const auto* type = value.getParameter() != nullptr ? value.getParameter()->getType() : nullptr;

        // A value with no parameter or a type other than bool leaves the button as it is; setting
        // without notification keeps the button's listeners from reacting to a mere display
        // update.
        if (type != nullptr && type->isBool() && value.getAsBool() != widget->getToggleState())
            widget->setToggleState (value.getAsBool(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

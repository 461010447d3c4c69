#pragma once

#include "framework/toolbox/widgets/WidgetUpdater.h"

namespace hrbControllableToolbox
{
/** Shows a parameter's value text as a button's text. */
class ChoiceButtonChangeListener final : public WidgetUpdater<juce::Button>
{
public:
    ChoiceButtonChangeListener (juce::Button& button, hrbControllableAPI::Parameter& parameter)
        : WidgetUpdater (button, parameter, -1)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override
    {
        widget->setButtonText (value.getAsString());
    }
};
} // namespace hrbControllableToolbox

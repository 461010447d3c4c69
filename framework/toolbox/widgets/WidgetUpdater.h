#pragma once

#include "framework/toolbox/widgets/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableToolbox
{
/** A parameter-side listener that updates one widget, and nothing once the widget is gone. */
template <typename Widget>
class WidgetUpdater : public ParameterToolboxListener
{
public:
    WidgetUpdater (Widget& updatedWidget, hrbControllableAPI::Parameter& parameter, int listIndex)
        : ParameterToolboxListener (parameter, listIndex), widget (&updatedWidget)
    {
    }

    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override
    {
        if (widget != nullptr)
            ParameterToolboxListener::parameterChanged (changed);
    }

protected:
    juce::Component::SafePointer<Widget> widget;
};
} // namespace hrbControllableToolbox

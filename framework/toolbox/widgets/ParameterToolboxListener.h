#pragma once

#include "framework/toolbox/widgets/ParameterValueProvider.h"

#include "framework/api/ParameterChangeListener.h"

namespace hrbControllableToolbox
{
/** The parameter side of a binding: on each change of its parameter (delivered on the message
    thread) it passes new choices, new limits and the new value to its widget. Widget updates
    send no change notifications of the widget's own, so nothing echoes back. */
class ParameterToolboxListener : public hrbControllableAPI::ParameterChangeListener
{
public:
    ParameterToolboxListener (hrbControllableAPI::Parameter& parameter, int listIndex) : provider (parameter, listIndex) {}

    /** For the bound parameter: choicesChanged when it has choices, limitsChanged when both its
        limits are defined, then updateWidget when its value exists and is defined. */
    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override;

protected:
    virtual void updateWidget (const hrbControllableAPI::ParameterValue& value) = 0;
    virtual void limitsChanged (const hrbControllableAPI::ParameterValue& /*minimum*/, const hrbControllableAPI::ParameterValue& /*maximum*/) {}
    virtual void choicesChanged (const hrbControllableAPI::ParameterValueList& /*choices*/) {}

    ParameterValueProvider provider;
};
} // namespace hrbControllableToolbox

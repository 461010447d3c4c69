/*
 * Keeps a label in step with a parameter in one direction only, from parameter to label.
 */
#pragma once

#include "framework/toolbox/widgets/WidgetUpdater.h"

namespace hrbControllableToolbox
{
/** Shows a parameter's value text on a label. */
class LabelChangeListener final : public WidgetUpdater<juce::Label>
{
public:
    // The index -1 binds the parameter's own value, not a list entry.
    LabelChangeListener (juce::Label& label, hrbControllableAPI::Parameter& parameter)
        : WidgetUpdater (label, parameter, -1)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override
    {
        widget->setText (value.getAsString(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

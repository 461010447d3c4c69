#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"
#include "framework/toolbox/widgets/HandleWrites.h"

namespace hrbControllableToolbox
{
/** An editable label bound to a parameter's value: an edited text is committed as the value's
    text (and sent to the host for an automated parameter); the label then shows the value's
    text. */
class ParameterLabelListener final : public BoundWidgetListener<juce::Label, juce::String>
{
public:
    ParameterLabelListener (juce::Label& label, hrbControllableAPI::Parameter& parameter)
        : BoundWidgetListener (label, parameter, -1)
    {
    }

    void labelTextChanged (juce::Label*) override
    {
        const auto target = getTargetValue();

        if (widget == nullptr || target == nullptr)
            return;

        commitText (*target, getAutomationHandle(), widget->getText());
        widget->setText (read(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

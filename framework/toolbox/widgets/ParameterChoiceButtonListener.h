#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"
#include "framework/toolbox/widgets/HandleWrites.h"

namespace hrbControllableToolbox
{
/** A button that steps through a parameter's choices: each click selects the next choice, the
    first after the last. An automated parameter receives that choice through the host as one
    gesture. */
class ParameterChoiceButtonListener final : public BoundWidgetListener<juce::Button, juce::String>
{
public:
    ParameterChoiceButtonListener (juce::Button& button, hrbControllableAPI::Parameter& parameter)
        : BoundWidgetListener (button, parameter, -1)
    {
    }

    void buttonClicked (juce::Button*) override
    {
        const auto* choices = getParameter().getChoices();
        const auto target = getTargetValue();

        if (choices == nullptr || choices->size() == 0 || target == nullptr)
            return;

        const auto next = choices->get ((target->getChoiceIndex() + 1) % choices->size());

        if (auto* handle = getAutomationHandle())
            sendAsGesture (*handle, *next);
        else
            writeIfChanged (next->getAsString());
    }
};
} // namespace hrbControllableToolbox

#pragma once

#include "framework/toolbox/widgets/HandleWrites.h"
#include "framework/toolbox/widgets/SliderWidgetListener.h"

#include <cmath>

namespace hrbControllableToolbox
{
/** A slider over a parameter's choices: its position, taken to the nearest whole number (ties to
    even), is the index of the choice written (through the host when the parameter's value is
    automated); the slider then shows the stored value's choice index. */
class ParameteChoiceSliderListener final : public SliderWidgetListener<int>
{
public:
    ParameteChoiceSliderListener (juce::Slider& slider, hrbControllableAPI::Parameter& parameter, int listIndex)
        : SliderWidgetListener (slider, parameter, listIndex)
    {
    }

    void sliderValueChanged (juce::Slider*) override
    {
        const auto* choices = getParameter().getChoices();

        if (widget == nullptr || choices == nullptr || getTargetValue() == nullptr)
            return;

        const int index = static_cast<int> (std::nearbyint (widget->getValue()));

        if (auto* handle = getAutomationHandle())
        {
            if (const auto choice = choices->get (index))
                sendThroughHandle (*handle, *choice);

            return;
        }

        writeIfChanged (index);
        widget->setValue (read(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

#pragma once

#include "framework/toolbox/widgets/SliderWidgetListener.h"

namespace hrbControllableToolbox
{
/** A slider bound to a number value or list entry: its value is written (through the host when
    the parameter's value is automated), and the slider then shows what was stored. */
class ParameterSliderListener final : public SliderWidgetListener<double>
{
public:
    ParameterSliderListener (juce::Slider& slider, hrbControllableAPI::Parameter& parameter, int listIndex)
        : SliderWidgetListener (slider, parameter, listIndex)
    {
    }

    void sliderValueChanged (juce::Slider*) override
    {
        if (widget == nullptr || getTargetValue() == nullptr)
            return;

        if (auto* handle = getAutomationHandle())
            return handle->setDouble (widget->getValue());

        writeIfChanged (widget->getValue());
        widget->setValue (read(), juce::dontSendNotification);
    }
};
} // namespace hrbControllableToolbox

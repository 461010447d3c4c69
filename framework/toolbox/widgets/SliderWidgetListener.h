#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"

namespace hrbControllableToolbox
{
/** A slider's widget-side listener: a drag of the slider is one gesture of an automated
    parameter. */
template <typename T>
class SliderWidgetListener : public BoundWidgetListener<juce::Slider, T>
{
public:
    SliderWidgetListener (juce::Slider& slider, hrbControllableAPI::Parameter& parameter, int listIndex)
        : BoundWidgetListener<juce::Slider, T> (slider, parameter, listIndex)
    {
    }

    void sliderDragStarted (juce::Slider*) override
    {
        if (auto* handle = this->getAutomationHandle())
            handle->beginGesture();
    }

    void sliderDragEnded (juce::Slider*) override
    {
        if (auto* handle = this->getAutomationHandle())
            handle->endGesture();
    }
};
} // namespace hrbControllableToolbox

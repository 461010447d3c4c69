#pragma once

#include "framework/toolbox/widgets/WidgetUpdater.h"

namespace hrbControllableToolbox
{
/** Shows a value's choice index on a slider that ranges over the parameter's choices. */
class ChoiceSliderChangeListener final : public WidgetUpdater<juce::Slider>
{
public:
    ChoiceSliderChangeListener (juce::Slider& slider, hrbControllableAPI::Parameter& parameter, int listIndex)
        : WidgetUpdater (slider, parameter, listIndex)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override
    {
        if (const int index = value.getChoiceIndex(); index != -1)
            widget->setValue (index, juce::dontSendNotification);
    }

    /** One choice spans no range; the slider keeps its own then. */
    void choicesChanged (const hrbControllableAPI::ParameterValueList& choices) override
    {
        const double last = choices.size() - 1;

        if (last > 0.0 && (widget->getMinimum() != 0.0 || widget->getMaximum() != last || widget->getInterval() != 1.0))
            widget->setRange (0.0, last, 1.0);
    }
};
} // namespace hrbControllableToolbox

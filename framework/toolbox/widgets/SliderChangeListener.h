#pragma once

#include "framework/lib/automation/AutomationLimits.h"
#include "framework/toolbox/widgets/WidgetUpdater.h"

#include <cmath>

namespace hrbControllableToolbox
{
/** Shows a number value or list entry on a slider whose range follows the parameter's limits:
    whole steps for an int parameter, a hundred-thousandth of the range for any other. */
class SliderChangeListener final : public WidgetUpdater<juce::Slider>
{
public:
    SliderChangeListener (juce::Slider& slider, hrbControllableAPI::Parameter& parameter, int listIndex)
        : WidgetUpdater (slider, parameter, listIndex)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override
    {
        if (value.getAsDouble() != widget->getValue())
            widget->setValue (value.getAsDouble(), juce::dontSendNotification);
    }

    /** Limits that span no range (equal, reversed or not numbers) leave the range as it is. */
    void limitsChanged (const hrbControllableAPI::ParameterValue& minimum, const hrbControllableAPI::ParameterValue& maximum) override
    {
        const double low = minimum.getAsDouble();
        const double high = maximum.getAsDouble();

        if (! (std::isfinite (low) && std::isfinite (high) && low < high))
            return;

        const auto* type = provider.getParameter().getType();
        const bool wholeSteps = type != nullptr && type->isInt();
        const double interval = wholeSteps ? 1.0 : (high - low) / hrbControllableLib::automationLimits::sliderStepsPerRange;

        if (low == widget->getMinimum() && high == widget->getMaximum() && interval == widget->getInterval())
            return;

        widget->setRange (low, high, interval);
        widget->repaint();
    }
};
} // namespace hrbControllableToolbox

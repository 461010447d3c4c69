/*
 * Turns a command-click on a widget into a reset of its parameter. The constructor registers the
 * listener and the destructor removes it, unless the widget has gone first, which the safe pointer
 * shows.
 */
#include "framework/toolbox/components/SliderResetMouseListener.h"

#include "framework/api/AutomationHandle.h"

namespace hrbControllableToolbox
{
SliderResetMouseListener::SliderResetMouseListener (juce::Component& resetWidget, hrbControllableAPI::Parameter& resetParameter)
    : widget (&resetWidget), parameter (&resetParameter)
{
    // False leaves out clicks on the widget's child components.
    resetWidget.addMouseListener (this, false);
}

SliderResetMouseListener::~SliderResetMouseListener()
{
    if (widget != nullptr)
        widget->removeMouseListener (this);
}

void SliderResetMouseListener::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isCommandDown() && ! event.mouseWasDraggedSinceMouseDown())
        resetToDefault();
}

void SliderResetMouseListener::resetToDefault()
{
    const auto* defaultValue = parameter->getDefaultValue();

    if (defaultValue == nullptr || defaultValue->isUndefined())
        return;

    if (auto* handle = parameter->getAutomationHandle())
    {
        // The gesture brackets the change, so that the host can record it as one complete edit.
        handle->beginGesture();
        handle->setDouble (defaultValue->getAsDouble());
        handle->endGesture();
    }
    else if (auto* value = parameter->getValue())
    {
        value->copyFrom (*defaultValue);
    }
}
} // namespace hrbControllableToolbox

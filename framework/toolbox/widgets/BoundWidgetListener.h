#pragma once

#include "framework/toolbox/widgets/ParameterComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableToolbox
{
/** A widget-side listener registered with one widget for its lifetime. The widget may go first;
    the listener then does nothing and has nothing to unregister from. */
template <typename Widget, typename T>
class BoundWidgetListener : public Widget::Listener, public ParameterComponentListener<T>
{
public:
    BoundWidgetListener (Widget& boundWidget, hrbControllableAPI::Parameter& parameter, int listIndex)
        : ParameterComponentListener<T> (parameter, listIndex), widget (&boundWidget)
    {
        boundWidget.addListener (this);
    }

    ~BoundWidgetListener() override
    {
        if (widget != nullptr)
            widget->removeListener (this);
    }

protected:
    juce::Component::SafePointer<Widget> widget;
};
} // namespace hrbControllableToolbox

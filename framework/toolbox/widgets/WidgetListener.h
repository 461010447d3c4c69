#pragma once

namespace hrbControllableToolbox
{
/** The widget side of a binding, as the connector keeps it. Destroying it takes it off its
    widget (when the widget still exists). */
class WidgetListener
{
public:
    virtual ~WidgetListener() = default;
};
} // namespace hrbControllableToolbox

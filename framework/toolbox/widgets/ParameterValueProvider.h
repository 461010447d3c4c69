#pragma once

#include "framework/api/Parameter.h"

namespace hrbControllableToolbox
{
/** The value object a widget edits: the parameter's value, or one entry of its value list. */
class ParameterValueProvider
{
public:
    /** A negative index stands for the parameter's value. */
    ParameterValueProvider (hrbControllableAPI::Parameter& listParameter, int listIndex) noexcept
        : parameter (&listParameter), index (listIndex)
    {
    }

    /** The value, or null when the list has no entry at the index. */
    hrbControllableAPI::ParameterValuePtr getValue() const
    {
        if (bindsValue())
            return parameter->getValue();

        const auto* list = parameter->getValueList();
        return list != nullptr ? list->get (index) : nullptr;
    }

    hrbControllableAPI::Parameter& getParameter() const noexcept { return *parameter; }
    bool bindsValue() const noexcept { return index < 0; }

private:
    const hrbControllableAPI::ParameterPtr parameter;
    const int index;
};
} // namespace hrbControllableToolbox

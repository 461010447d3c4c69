#pragma once

#include "framework/lib/values/ConvertingParameterValue.h"

namespace hrbControllableLib
{
/** A value object storing a double; the only kind that snaps to its nearest choice. */
class FloatParameterValue : public ConvertingParameterValue<double>
{
public:
    using ConvertingParameterValue<double>::ConvertingParameterValue;

    /** The defined choice nearest to this value (the earliest on a tie), this value itself when
        there are no choices, or null when every choice is undefined. This value is not changed. */
    hrbControllableAPI::ParameterValue* snapToChoice() override;
};
} // namespace hrbControllableLib

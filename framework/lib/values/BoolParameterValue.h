#pragma once

#include "framework/lib/values/ConvertingParameterValue.h"

namespace hrbControllableLib
{
/** A value object storing a bool. */
class BoolParameterValue : public ConvertingParameterValue<bool>
{
public:
    using ConvertingParameterValue<bool>::ConvertingParameterValue;
};
} // namespace hrbControllableLib

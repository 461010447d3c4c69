#pragma once

#include "framework/lib/values/ConvertingParameterValue.h"

namespace hrbControllableLib
{
/** A value object storing an int. */
class IntParameterValue : public ConvertingParameterValue<int>
{
public:
    using ConvertingParameterValue<int>::ConvertingParameterValue;
};
} // namespace hrbControllableLib

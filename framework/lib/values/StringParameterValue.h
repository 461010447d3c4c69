#pragma once

#include "framework/lib/values/ConvertingParameterValue.h"

namespace hrbControllableLib
{
/** A value object storing a text. */
class StringParameterValue : public ConvertingParameterValue<juce::String>
{
public:
    using ConvertingParameterValue<juce::String>::ConvertingParameterValue;
};
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/parameters/ParameterTypeFor.h"
#include "framework/lib/values/BoolParameterValue.h"

namespace hrbControllableLib
{
/** The bool parameter type, scalar or list. */
class ParameterTypeBool final : public ParameterTypeFor<BoolParameterValue>
{
public:
    using ParameterTypeFor<BoolParameterValue>::ParameterTypeFor;

    /** A bool parameter comes with the choices false and true, minimum false and maximum true. */
    hrbControllableAPI::ParameterDefPtr createParameter (const juce::String& name) override;
};
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/ParameterTypeImpl.h"

namespace hrbControllableLib
{
/** The bool parameter type, scalar or list. */
class ParameterTypeBool final : public ParameterTypeImpl
{
public:
    explicit ParameterTypeBool (bool isList);

    hrbControllableAPI::ParameterValuePtr createValue (hrbControllableAPI::Parameter* owner, int role) override;

    /** A bool parameter comes with the choices false and true, minimum false and maximum true. */
    hrbControllableAPI::ParameterDefPtr createParameter (const juce::String& name) override;

private:
    void setToZero (hrbControllableAPI::ParameterValue& value) override { value.setFromBool (false); }
};
} // namespace hrbControllableLib

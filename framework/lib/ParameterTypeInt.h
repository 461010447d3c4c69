#pragma once

#include "framework/lib/ParameterTypeImpl.h"

namespace hrbControllableLib
{
/** The int parameter type, scalar or list. */
class ParameterTypeInt final : public ParameterTypeImpl
{
public:
    explicit ParameterTypeInt (bool isList);

    hrbControllableAPI::ParameterValuePtr createValue (hrbControllableAPI::Parameter* owner, int role) override;

private:
    void setToZero (hrbControllableAPI::ParameterValue& value) override { value.setFromInt (0); }
};
} // namespace hrbControllableLib

/*
 * Specialises the shared parameter type for texts by choosing the value class and what setToZero
 * writes; the rest comes from ParameterTypeImpl.
 */
#pragma once

#include "framework/lib/ParameterTypeImpl.h"

namespace hrbControllableLib
{
/** The text parameter type, scalar or list. */
class ParameterTypeString final : public ParameterTypeImpl
{
public:
    explicit ParameterTypeString (bool isList);

    hrbControllableAPI::ParameterValuePtr createValue (hrbControllableAPI::Parameter* owner, int role) override;

private:
    void setToZero (hrbControllableAPI::ParameterValue& value) override { value.setFromString ({}); }
};
} // namespace hrbControllableLib

/*
 * Specialises the shared parameter type for doubles by choosing the value class and what counts as
 * zero; the rest comes from ParameterTypeImpl.
 */
#pragma once

#include "framework/lib/ParameterTypeImpl.h"

namespace hrbControllableLib
{
/** The double parameter type, scalar or list. */
class ParameterTypeFloat final : public ParameterTypeImpl
{
public:
    explicit ParameterTypeFloat (bool isList);

    hrbControllableAPI::ParameterValuePtr createValue (hrbControllableAPI::Parameter* owner, int role) override;

private:
    void setToZero (hrbControllableAPI::ParameterValue& value) override { value.setFromDouble (0.0); }
};
} // namespace hrbControllableLib

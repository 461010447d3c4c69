/*
 * Gives the shared type implementation its floating kind and makes the matching value objects for
 * a given owner and role.
 */
#include "framework/lib/ParameterTypeFloat.h"

#include "framework/lib/FloatParameterValue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ParameterTypeFloat::ParameterTypeFloat (bool isList)
    : ParameterTypeImpl (ValueKind::floating, isList)
{
}

ParameterValuePtr ParameterTypeFloat::createValue (Parameter* owner, int role)
{
    return new FloatParameterValue (owner, role);
}
} // namespace hrbControllableLib

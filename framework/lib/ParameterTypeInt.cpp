/*
 * Gives the shared type implementation its integer kind and makes the matching value objects for a
 * given owner and role.
 */
#include "framework/lib/ParameterTypeInt.h"

#include "framework/lib/IntParameterValue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ParameterTypeInt::ParameterTypeInt (bool isList)
    : ParameterTypeImpl (ValueKind::integer, isList)
{
}

ParameterValuePtr ParameterTypeInt::createValue (Parameter* owner, int role)
{
    return new IntParameterValue (owner, role);
}
} // namespace hrbControllableLib

/*
 * Gives the shared type implementation its text kind and makes the matching value objects for a
 * given owner and role.
 */
#include "framework/lib/ParameterTypeString.h"

#include "framework/lib/StringParameterValue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ParameterTypeString::ParameterTypeString (bool isList)
    : ParameterTypeImpl (ValueKind::text, isList)
{
}

ParameterValuePtr ParameterTypeString::createValue (Parameter* owner, int role)
{
    return new StringParameterValue (owner, role);
}
} // namespace hrbControllableLib

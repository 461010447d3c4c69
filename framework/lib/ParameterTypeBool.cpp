/*
 * Makes bool value objects, and completes the parameter built by the base type with the choices
 * and limits of a bool.
 */
#include "framework/lib/ParameterTypeBool.h"

#include "framework/lib/BoolParameterValue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ParameterTypeBool::ParameterTypeBool (bool isList)
    : ParameterTypeImpl (ValueKind::boolean, isList)
{
}

ParameterValuePtr ParameterTypeBool::createValue (Parameter* owner, int role)
{
    return new BoolParameterValue (owner, role);
}

ParameterDefPtr ParameterTypeBool::createParameter (const juce::String& name)
{
    auto parameter = ParameterTypeImpl::createParameter (name);
    // False is added before true, so the choices run in the same order as minimum and maximum.
    parameter->getChoices()->addBool (false);
    parameter->getChoices()->addBool (true);
    parameter->getMinimum()->setFromBool (false);
    parameter->getMaximum()->setFromBool (true);
    return parameter;
}
} // namespace hrbControllableLib

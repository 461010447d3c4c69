/*
 * Fills in the choices and limits of a newly made bool parameter before the caller receives it.
 */
#include "framework/lib/parameters/ParameterTypeBool.h"

namespace hrbControllableLib
{
hrbControllableAPI::ParameterDefPtr ParameterTypeBool::createParameter (const juce::String& name)
{
    auto parameter = ParameterTypeImpl::createParameter (name);
    // Entries keep their order of adding: false gets index 0, true index 1.
    parameter->getChoices()->addBool (false);
    parameter->getChoices()->addBool (true);
    parameter->getMinimum()->setFromBool (false);
    parameter->getMaximum()->setFromBool (true);
    return parameter;
}
} // namespace hrbControllableLib

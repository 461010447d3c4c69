/*
 * Sets the state flag before the append, so a listed parameter already carries it; the pointer
 * must not be null.
 */
#include "framework/lib/parameters/BasicControllable.h"

namespace hrbControllableLib
{
hrbControllableAPI::ParameterDef* BasicControllable::addParameter (hrbControllableAPI::ParameterDef* parameter, bool excludedFromState)
{
    parameter->setExcludedFromState (excludedFromState);
    parameters.add (parameter);
    return parameter;
}
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/parameters/AbstractControllable.h"

namespace hrbControllableLib
{
/** A list of parameters that belong to other controllables, shared, not copied. */
class ReferencingControllable : public AbstractControllable
{
public:
    const ParameterArray& getParameters() override { return parameters; }

    /** Appends the parameter as it is; its excluded-from-state flag is left alone. */
    void addParameter (hrbControllableAPI::Parameter* parameter) { parameters.add (parameter); }
};
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/parameters/AbstractControllable.h"

namespace hrbControllableLib
{
/** A list of parameters that belong to other controllables, shared, not copied. */
class ReferencingControllable : public AbstractControllable
{
public:
    const ParameterArray& getParameters() override { return parameters; }

    /** Appends the parameter (null too) as it is: the parameter belongs to another controllable,
        which decides whether it is saved, so the flag argument is not used and the parameter's
        own excluded-from-state flag is left alone. */
    void addParameter (hrbControllableAPI::Parameter* parameter, [[maybe_unused]] bool excludedFromState = false) { parameters.add (parameter); }
};
} // namespace hrbControllableLib

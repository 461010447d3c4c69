#pragma once

#include "framework/lib/parameters/AbstractControllable.h"

namespace hrbControllableLib
{
/** A controllable holding its own parameters; the base of audio sources, events and timelines. */
class BasicControllable : public AbstractControllable
{
public:
    const ParameterArray& getParameters() override { return parameters; }

    /** Sets the parameter's excluded-from-state flag and appends it. Names are not checked: of two
        parameters with one name, lookups find the first. */
    hrbControllableAPI::ParameterDef* addParameter (hrbControllableAPI::ParameterDef* parameter, bool excludedFromState = false);
};
} // namespace hrbControllableLib

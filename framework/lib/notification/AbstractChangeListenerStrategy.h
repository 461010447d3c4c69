#pragma once

#include "framework/api/Parameter.h"

namespace hrbControllableLib
{
/** A change strategy serving one parameter, which it refers to by plain pointer: the parameter
    holds the strategy, never the reverse. */
class AbstractChangeListenerStrategy : public hrbControllableAPI::ChangeListenerStrategy
{
public:
    explicit AbstractChangeListenerStrategy (hrbControllableAPI::Parameter& servedParameter) noexcept
        : parameter (servedParameter)
    {
    }

protected:
    hrbControllableAPI::Parameter& parameter;
};
} // namespace hrbControllableLib

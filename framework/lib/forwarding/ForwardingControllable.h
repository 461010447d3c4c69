#pragma once

#include "framework/lib/parameters/AbstractControllable.h"

namespace hrbControllableLib
{
/** Shows another controllable's parameters as its own while it has a forward target. */
class ForwardingControllable : public AbstractControllable
{
public:
    const ParameterArray& getParameters() override
    {
        return target != nullptr ? target->getParameters() : parameters;
    }

    void setForwardTarget (hrbControllableAPI::Controllable* newTarget) { target = newTarget; }
    hrbControllableAPI::Controllable* getForwardTarget() const noexcept { return target.get(); }

private:
    hrbControllableAPI::ControllablePtr target;
};
} // namespace hrbControllableLib

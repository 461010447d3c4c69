#pragma once

#include "framework/lib/forwarding/ForwardingStrategy.h"
#include "framework/lib/forwarding/TargetProvider.h"
#include "framework/lib/parameters/AbstractControllable.h"

namespace hrbControllableLib
{
/** One flat list of parameters over many targets: its own parameters first, then, built on the
    first request, one delegating parameter per name the strategy forwards. The list is built
    once; a build that appended nothing is tried again on the next request. The first request
    must come from one thread before any other thread reads the list (in the player, the message
    thread while the engine is built). */
class DispatchingControllable : public AbstractControllable
{
public:
    explicit DispatchingControllable (ForwardingStrategy& strategy, TargetProvider* provider = nullptr);
    ~DispatchingControllable() override;

    const ParameterArray& getParameters() override;

    /** An earlier provider is neither released nor deleted. */
    void setTargetProvider (TargetProvider* provider, bool owned);

    /** Marks the parameter's excluded-from-state flag and appends it as an own parameter. */
    hrbControllableAPI::ParameterDef* addParameter (hrbControllableAPI::ParameterDef* parameter, bool excludedFromState = false);

private:
    const ForwardingStrategyPtr strategy;
    TargetProvider* targetProvider = nullptr;
    bool ownsProvider = false;
    int ownCount = 0;
};
} // namespace hrbControllableLib

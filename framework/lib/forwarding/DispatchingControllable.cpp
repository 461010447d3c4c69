/*
 * Keeps own and forwarded parameters in one array and has the strategy append the forwarded ones
 * on demand. Own parameters stand first only if they are added before that build.
 */
#include "framework/lib/forwarding/DispatchingControllable.h"

namespace hrbControllableLib
{
DispatchingControllable::DispatchingControllable (ForwardingStrategy& forwardingStrategy, TargetProvider* provider)
    : strategy (&forwardingStrategy), targetProvider (provider)
{
}

DispatchingControllable::~DispatchingControllable()
{
    if (ownsProvider && targetProvider != nullptr)
        targetProvider->decReferenceCount();
}

void DispatchingControllable::setTargetProvider (TargetProvider* provider, bool owned)
{
    targetProvider = provider;
    ownsProvider = owned;

    if (owned && provider != nullptr)
        provider->incReferenceCount();
}

const DispatchingControllable::ParameterArray& DispatchingControllable::getParameters()
{
    // With 3 own parameters, a size of 3 means nothing has been forwarded yet. Once 5 are appended
    // the size is 8, and as addParameter raises both counts, they stay apart and the build does
    // not repeat.
    if (parameters.size() == ownCount && targetProvider != nullptr)
        strategy->buildParameters (targetProvider->getTargets(), parameters);

    return parameters;
}

hrbControllableAPI::ParameterDef* DispatchingControllable::addParameter (hrbControllableAPI::ParameterDef* parameter, bool excludedFromState)
{
    parameter->setExcludedFromState (excludedFromState);
    parameters.add (parameter);
    ++ownCount;
    return parameter;
}
} // namespace hrbControllableLib

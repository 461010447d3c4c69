/*
 * Registers with and leaves a target that is fixed at construction, so no null test is needed.
 */
#include "framework/lib/forwarding/DelegatingParameter.h"

namespace hrbControllableLib
{
DelegatingParameter::DelegatingParameter (const juce::String& parameterName, hrbControllableAPI::Parameter& targetParameter)
    : AbstractDelegatingParameter (parameterName), target (&targetParameter)
{
}

DelegatingParameter::~DelegatingParameter()
{
    // This must happen here, since the target reference is already gone when the base destructor
    // runs.
    if (isListeningToTarget())
        target->removeListener (this, false);
}

void DelegatingParameter::listenToTarget (bool listen)
{
    if (listen)
        target->addListener (this, false);
    else
        target->removeListener (this, false);
}
} // namespace hrbControllableLib

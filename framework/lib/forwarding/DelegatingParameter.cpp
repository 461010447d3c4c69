#include "framework/lib/forwarding/DelegatingParameter.h"

namespace hrbControllableLib
{
DelegatingParameter::DelegatingParameter (const juce::String& parameterName, hrbControllableAPI::Parameter& targetParameter)
    : AbstractDelegatingParameter (parameterName), target (&targetParameter)
{
    target->addListener (this, false);
}

DelegatingParameter::~DelegatingParameter()
{
    target->removeListener (this, false);
}
} // namespace hrbControllableLib

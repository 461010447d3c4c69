#include "framework/lib/forwarding/DelegatingParameter.h"

namespace hrbControllableLib
{
DelegatingParameter::DelegatingParameter (const juce::String& name, hrbControllableAPI::Parameter& targetParameter)
    : AbstractDelegatingParameter (name), target (&targetParameter)
{
    target->addListener (this, false);
}

DelegatingParameter::~DelegatingParameter()
{
    target->removeListener (this, false);
}
} // namespace hrbControllableLib

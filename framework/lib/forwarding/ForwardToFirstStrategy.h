#pragma once

#include "framework/lib/forwarding/AbstractForwardingStrategy.h"

namespace hrbControllableLib
{
/** Forwards every name to the first target that has a parameter of that name. */
class ForwardToFirstStrategy : public AbstractForwardingStrategy
{
public:
    int modeFor (const juce::String&, const ControllableArray&) override { return forwardToFirst; }
};
} // namespace hrbControllableLib

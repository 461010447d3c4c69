#pragma once

#include "framework/api/Controllable.h"

namespace hrbControllableLib
{
/** Gives a dispatching controllable the controllables whose parameters it presents. */
class TargetProvider : public virtual juce::ReferenceCountedObject
{
public:
    virtual const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& getTargets() = 0;
};
} // namespace hrbControllableLib

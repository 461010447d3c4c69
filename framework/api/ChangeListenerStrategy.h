#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableAPI
{
/** What every value object of a parameter calls when its stored value has changed or it was
    marked undefined. */
class ChangeListenerStrategy : public virtual juce::ReferenceCountedObject
{
public:
    ~ChangeListenerStrategy() override = default;

    virtual void valueChanged() = 0;
};

using ChangeListenerStrategyPtr = juce::ReferenceCountedObjectPtr<ChangeListenerStrategy>;
} // namespace hrbControllableAPI

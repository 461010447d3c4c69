/*
 * Binds a delegating parameter to one target for life, so getTarget returns the same non-null
 * pointer on every call.
 */
#pragma once

#include "framework/lib/forwarding/AbstractDelegatingParameter.h"

namespace hrbControllableLib
{
/** A delegating parameter over one fixed target. */
class DelegatingParameter : public AbstractDelegatingParameter
{
public:
    DelegatingParameter (const juce::String& name, hrbControllableAPI::Parameter& target);
    ~DelegatingParameter() override;

    hrbControllableAPI::Parameter* getTarget() const override { return target.get(); }

protected:
    void listenToTarget (bool listen) override;

private:
    // Counted, so the target is still there when the destructor unsubscribes.
    const hrbControllableAPI::ParameterPtr target;
};
} // namespace hrbControllableLib

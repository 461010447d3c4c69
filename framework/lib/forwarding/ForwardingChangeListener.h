#pragma once

#include "framework/api/Parameter.h"

namespace hrbControllableLib
{
/** Relays every change of a source parameter to a target parameter's listeners, on the message
    thread; optionally refreshes the target's choice indices first. */
class ForwardingChangeListener : public hrbControllableAPI::ParameterChangeListener
{
public:
    ForwardingChangeListener (hrbControllableAPI::Parameter& source, hrbControllableAPI::Parameter& target, bool refreshChoices);
    ~ForwardingChangeListener() override;

    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override;

protected:
    hrbControllableAPI::Parameter& getTarget() const noexcept { return target; }

private:
    const hrbControllableAPI::ParameterPtr source;
    hrbControllableAPI::Parameter& target;
    const bool refreshChoices;

    JUCE_DECLARE_NON_COPYABLE (ForwardingChangeListener)
};
} // namespace hrbControllableLib

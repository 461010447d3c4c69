#pragma once

#include "framework/lib/forwarding/DelegatingParameter.h"

namespace hrbControllableLib
{
/** A delegating parameter over a first target that every read answers, whose value is copied to
    the other targets after each change: writing it writes the first target, and once the message
    thread delivers that change the other targets follow. Null entries among the other targets are
    skipped. */
class MultiTargetDelegatingParameter : public DelegatingParameter
{
public:
    /** The array must hold at least the first target. */
    MultiTargetDelegatingParameter (const juce::String& name, const juce::ReferenceCountedArray<hrbControllableAPI::Parameter>& targets);
    ~MultiTargetDelegatingParameter() override;

    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override;

    /** For its own change, copies the first target's value into the others; for the first
        target's change, notifies its own listeners. */
    void syncTargets (hrbControllableAPI::Parameter& changed);

private:
    juce::ReferenceCountedArray<hrbControllableAPI::Parameter> otherTargets;
};
} // namespace hrbControllableLib

#pragma once

#include <juce_events/juce_events.h>

namespace hrbControllableLib
{
class ParameterTypeImpl;

/** Drains its parameter type's change queue on the message thread. */
class AsyncUpdateTimer final : public juce::Timer
{
public:
    explicit AsyncUpdateTimer (ParameterTypeImpl& drainedType) noexcept : type (drainedType) {}
    ~AsyncUpdateTimer() override { stopTimer(); }

    void timerCallback() override;

private:
    ParameterTypeImpl& type;
};
} // namespace hrbControllableLib

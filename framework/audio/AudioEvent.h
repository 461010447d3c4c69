#pragma once

#include "framework/lib/parameters/BasicControllable.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hrbControllableAudio
{
/** Work that must happen at an exact sample: a time on its queue's timeline, a priority that
    orders events at equal times (higher first) and the work itself, perform. An event can carry
    parameters. */
class AudioEvent : public hrbControllableLib::BasicControllable
{
public:
    explicit AudioEvent (int eventPriority) noexcept : priority (eventPriority) {}

    int getPriority() const noexcept { return priority; }

    virtual bool isEnabled() const = 0;

    /** Records the event as fired at this instant and performs it; called by the chain between
        two segments on the rendering thread. */
    virtual void run (juce::AudioSource* source) = 0;

    virtual void perform() = 0;

private:
    const int priority;
};

using AudioEventPtr = juce::ReferenceCountedObjectPtr<AudioEvent>;
} // namespace hrbControllableAudio

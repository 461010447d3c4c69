/*
 * Ties an event to its queue: running it registers it there before performing, and moving it
 * re-sorts that queue.
 */
#include "framework/audio/AbstractAudioEvent.h"

#include "framework/audio/AudioEventQueue.h"

namespace hrbControllableAudio
{
void AbstractAudioEvent::run (juce::AudioSource*)
{
    if (auto* owner = getQueue())
    {
        // Recorded first, so the timeline's change count is taken before perform can alter it.
        owner->recordFired (*this);
        perform();
    }
}

void AbstractAudioEvent::setTime (double newTime)
{
    time.store (newTime, std::memory_order_relaxed);

    if (auto* owner = getQueue())
        owner->sortEvents();
}

AudioEventTimeline& AbstractAudioEvent::getTimeline() const
{
    return getQueue()->getTimeline();
}
} // namespace hrbControllableAudio

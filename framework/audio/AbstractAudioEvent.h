#pragma once

#include "framework/audio/AudioEvent.h"

#include <atomic>

namespace hrbControllableAudio
{
class AudioEventQueue;
class AudioEventTimeline;

/** An event with a time and an enabled flag that knows the queue it is in. Time and flag may be
    changed on any thread while the audio thread reads them. */
class AbstractAudioEvent : public AudioEvent
{
public:
    using AudioEvent::AudioEvent;

    bool isEnabled() const override { return enabled.load (std::memory_order_relaxed) != 0; }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled ? 1 : 0, std::memory_order_relaxed); }

    /** Does nothing unless the event is in a queue. */
    void run (juce::AudioSource* source) override;

    double getTime() const noexcept { return time.load (std::memory_order_relaxed); }

    /** Moves the event; its queue re-sorts. */
    void setTime (double newTime);

    /** The timeline of the queue holding the event; the event must be in a queue. */
    AudioEventTimeline& getTimeline() const;

    AudioEventQueue* getQueue() const noexcept { return queue.load (std::memory_order_acquire); }

private:
    friend class AudioEventQueue;
    void setQueue (AudioEventQueue* owner) noexcept { queue.store (owner, std::memory_order_release); }

    std::atomic<AudioEventQueue*> queue { nullptr };
    std::atomic<double> time { 0.0 };
    std::atomic<int> enabled { 1 };
};
} // namespace hrbControllableAudio

#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/audio/AudioEventTimeline.h"

namespace hrbControllableAudio
{
/** The events of one chain, sorted by time and, at equal times, higher priority first, read
    against a timeline. Events are added, moved and removed on any thread under the queue's lock;
    the rendering thread asks for the next due event between segments. Each event fires once per
    instant: the events fired since the timeline last moved are remembered. */
class AudioEventQueue : public juce::ReferenceCountedObject
{
public:
    /** Without a timeline the queue counts samples from 0. */
    explicit AudioEventQueue (AudioEventTimeline* timeline = nullptr);
    ~AudioEventQueue() override;

    void addEvent (AbstractAudioEvent& event);

    /** Removes the event when the queue holds it. */
    void removeEvent (AbstractAudioEvent& event);

    void sortEvents();

    /** Removes every event of `removed` that the queue holds and adds every event of `added`, as
        removeEvent and addEvent one by one would, under one hold of the lock and with one sort
        instead of one per event: a sequencer that rebuilds its events calls it. */
    void replaceEvents (const juce::Array<AbstractAudioEvent*>& removed, const juce::Array<AbstractAudioEvent*>& added);

    /** The next event to fire, with a reference for the caller, and its distance in samples from
        the current time (never negative); null (offset −1) when none is due. An event that the
        timeline calls due but places behind its time is skipped and noted in the fault log.
        Looks at each event at most once (and the first twice). Allocates nothing. */
    AbstractAudioEvent* nextDueEvent (int& offset);

    /** Called by an event's run, on the rendering thread. */
    void recordFired (AudioEvent& event);

    void setTimeline (AudioEventTimeline& timeline);
    AudioEventTimeline& getTimeline() const noexcept { return *timeline; }

    int size() const;
    AbstractAudioEvent* getEvent (int index) const;

private:
    void sortLocked();

    juce::CriticalSection lock;
    AudioEventTimelinePtr timeline;
    std::atomic<int> cursor { -1 };
    std::uint64_t firedMarker = 0;
    juce::Array<AudioEvent*> fired;
    juce::ReferenceCountedArray<AbstractAudioEvent> events;
};

using AudioEventQueuePtr = juce::ReferenceCountedObjectPtr<AudioEventQueue>;
} // namespace hrbControllableAudio

#include "framework/audio/AudioEventQueue.h"

#include "framework/audio/AudioEventFaultLog.h"
#include "framework/audio/AudioLimits.h"
#include "framework/lib/notification/DeferredReleaseQueue.h"

namespace hrbControllableAudio
{
namespace
{
struct EventOrder
{
    static int compareElements (const AbstractAudioEvent* a, const AbstractAudioEvent* b) noexcept
    {
        if (a->getTime() < b->getTime())
            return -1;
        if (b->getTime() < a->getTime())
            return 1;
        return b->getPriority() - a->getPriority();
    }
};
} // namespace

AudioEventQueue::AudioEventQueue (AudioEventTimeline* eventTimeline)
    : timeline (eventTimeline != nullptr ? eventTimeline : new SampleEventTimeline())
{
    timeline->queue.store (this, std::memory_order_release);
    fired.ensureStorageAllocated (limits::firedEventsCapacity);

    // Events dropped while rendering go to the release queue, and faults to the fault log; both
    // are made here, off the audio thread, so that the first use does not allocate them.
    hrbControllableLib::DeferredReleaseQueue::getInstance();
    AudioEventFaultLog::getInstance();
}

AudioEventQueue::~AudioEventQueue()
{
    const juce::ScopedLock sl (lock);

    for (auto* event : events)
        event->setQueue (nullptr);

    AudioEventQueue* self = this;
    timeline->queue.compare_exchange_strong (self, nullptr);
}

void AudioEventQueue::addEvent (AbstractAudioEvent& event)
{
    const juce::ScopedLock sl (lock);
    event.setQueue (this);
    events.add (&event);
    sortLocked();
}

void AudioEventQueue::removeEvent (AbstractAudioEvent& event)
{
    const juce::ScopedLock sl (lock);
    events.removeObject (&event);

    // An event that belongs to another queue stays with it.
    if (event.getQueue() == this)
        event.setQueue (nullptr);

    sortLocked();
}

void AudioEventQueue::replaceEvents (const juce::Array<AbstractAudioEvent*>& removed, const juce::Array<AbstractAudioEvent*>& added)
{
    const juce::ScopedLock sl (lock);

    for (auto* event : removed)
    {
        events.removeObject (event);

        if (event->getQueue() == this)
            event->setQueue (nullptr);
    }

    for (auto* event : added)
    {
        event->setQueue (this);
        events.add (event);
    }

    sortLocked();
}

void AudioEventQueue::sortEvents()
{
    const juce::ScopedLock sl (lock);
    sortLocked();
}

void AudioEventQueue::sortLocked()
{
    EventOrder order;
    events.sort (order);
    cursor.store (-1, std::memory_order_release);
}

AbstractAudioEvent* AudioEventQueue::nextDueEvent (int& offset)
{
    const juce::ScopedLock sl (lock);
    offset = -1;
    const int n = events.size();

    if (n == 0)
        return nullptr;

    if (timeline->getChangeCount() != firedMarker)
        fired.clearQuick();

    for (int i = juce::jmax (cursor.load (std::memory_order_acquire), 0); i <= n; ++i)
    {
        auto* event = events.getObjectPointerUnchecked (i % n);
        const double time = event->getTime();

        if (! timeline->isNotPast (time))
            continue;

        const int distance = timeline->samplesUntil (time);

        // Not past, yet behind the current time: a timeline whose arithmetic broke (a rate that
        // is not a positive number, say). Fired now it would come back at once, since only an
        // event at distance 0 counts as fired at this instant.
        if (distance < 0)
        {
            AudioEventFaultLog::noteDropped (AudioEventFaultLog::Fault::behindTheTime, event->getPriority(), time);
            continue;
        }

        if (distance == 0 && fired.contains (event))
            continue;

        // The fired list holds one instant's events up to its reserve. A full list means an
        // instant that has taken all the events it may (the chain stops at the same count within
        // a block; a time that stands still between blocks would let the next block go on): the
        // rest wait for the time to move rather than grow the list on the rendering thread.
        if (distance == 0 && fired.size() >= limits::firedEventsCapacity)
        {
            AudioEventFaultLog::noteDropped (AudioEventFaultLog::Fault::endlessInstant, event->getPriority(), time);
            continue;
        }

        if (event->isEnabled())
        {
            cursor.exchange (i % n, std::memory_order_acq_rel);
            offset = distance;
            event->incReferenceCount();
            return event;
        }
    }

    return nullptr;
}

void AudioEventQueue::recordFired (AudioEvent& event)
{
    firedMarker = timeline->getChangeCount();
    fired.add (&event);
}

void AudioEventQueue::setTimeline (AudioEventTimeline& newTimeline)
{
    AudioEventQueue* self = this;
    timeline->queue.compare_exchange_strong (self, nullptr);
    timeline = &newTimeline;
    timeline->queue.store (this, std::memory_order_release);
}

int AudioEventQueue::size() const
{
    const juce::ScopedLock sl (lock);
    return events.size();
}

AbstractAudioEvent* AudioEventQueue::getEvent (int index) const
{
    const juce::ScopedLock sl (lock);
    return events[index].get();
}
} // namespace hrbControllableAudio

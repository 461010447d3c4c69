#pragma once

#include <juce_core/juce_core.h>

namespace hrbControllableLib
{
/** Hands the release of counted objects to the message thread: a thread that must not delete
    (the audio thread) passes its references here without allocating or blocking, and the
    delivery timers release them on the message thread. */
class DeferredReleaseQueue
{
public:
    static DeferredReleaseQueue& getInstance();

    explicit DeferredReleaseQueue (int capacity);
    ~DeferredReleaseQueue();

    /** Takes a reference to the object; false (and no reference taken) when the queue is full. */
    bool hand (juce::ReferenceCountedObject& object);

    /** Drops one reference to the object; when it is the last, the object is handed here and
        deleted on the message thread instead (or at once when the queue is full). */
    void release (juce::ReferenceCountedObject& object);

    /** Releases every handed reference; message thread. */
    void releasePending();

    int getNumPending() const noexcept { return fifo.getNumReady(); }

private:
    juce::SpinLock writerLock;
    juce::AbstractFifo fifo;
    juce::HeapBlock<juce::ReferenceCountedObject*> buffer;

    JUCE_DECLARE_NON_COPYABLE (DeferredReleaseQueue)
};
} // namespace hrbControllableLib

#pragma once

#include "framework/api/Parameter.h"

#include <atomic>

namespace hrbControllableLib
{
/** The queue of changes made off the message thread for one parameter type: a fixed ring of
    parameter entries behind a short writer lock. Entries are plain pointers and hold no
    reference, so that a parameter can be queued at any point of its life, also while it is being
    built; a parameter cancels its entries when it is destroyed. A full queue refuses the change
    and counts an overrun; the overrun lines are written later, on the message thread, so that the
    audio thread never writes to a stream. */
class LockFreeParameterFifo
{
public:
    explicit LockFreeParameterFifo (int capacity);
    ~LockFreeParameterFifo();

    /** Queues one change; false when the queue is full. Never allocates. */
    bool push (hrbControllableAPI::Parameter& parameter);

    /** Takes the oldest entry: false when the queue is empty; otherwise true, with the parameter
        or null for a cancelled entry. */
    bool pop (hrbControllableAPI::Parameter*& parameter);

    /** Cancels every queued entry of the parameter; true when one was found. */
    bool remove (hrbControllableAPI::Parameter& parameter);

    /** Cancels every queued entry and empties the queue. */
    void clear();

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getCapacity() const noexcept { return fifo.getTotalSize(); }

    /** Writes one line per overrun counted since the last call to standard error. */
    void reportOverruns();

private:
    template <typename Visitor>
    void forEachQueuedSlot (Visitor&& visit);

    juce::CriticalSection writerLock;
    juce::AbstractFifo fifo;
    juce::HeapBlock<hrbControllableAPI::Parameter*> buffer;
    std::atomic<int> overruns { 0 };
    std::atomic<int> freeSpaceAtOverrun { 0 };

    JUCE_DECLARE_NON_COPYABLE (LockFreeParameterFifo)
};
} // namespace hrbControllableLib

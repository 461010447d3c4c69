/*
 * Queues changed parameters as plain pointers in a fixed ring. Pushing, popping and cancelling
 * share one lock, so a parameter that is being cancelled cannot be taken out at the same moment.
 * Cancelling only nulls a slot and leaves its position in place, so readers must expect null
 * entries.
 */
#include "framework/lib/notification/LockFreeParameterFifo.h"

#include <cstdio>
#include <utility>

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

LockFreeParameterFifo::LockFreeParameterFifo (int capacity)
    : fifo (capacity), buffer (static_cast<size_t> (capacity), true)
{
}

LockFreeParameterFifo::~LockFreeParameterFifo()
{
    clear();
}

bool LockFreeParameterFifo::push (Parameter& parameter)
{
    const juce::ScopedLock sl (writerLock);
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        // The ring keeps one slot empty to tell full from empty: with a capacity of 8, a refused
        // push finds 7 ready and stores 8 - 7 = 1.
        freeSpaceAtOverrun.store (fifo.getTotalSize() - fifo.getNumReady(), std::memory_order_relaxed);
        overruns.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    buffer[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2] = &parameter;
    return true;
}

bool LockFreeParameterFifo::pop (Parameter*& parameter)
{
    const juce::ScopedLock sl (writerLock);
    const auto scope = fifo.read (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    // Nulling the slot leaves no stale pointer behind in the ring.
    parameter = std::exchange (buffer[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2], nullptr);
    return true;
}

template <typename Visitor>
void LockFreeParameterFifo::forEachQueuedSlot (Visitor&& visit)
{
    int start1, size1, start2, size2;
    // There is no matching finishedRead(), so the visit consumes nothing; the second block covers
    // entries that wrap round to the start of the buffer.
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        visit (buffer[start1 + i]);

    for (int i = 0; i < size2; ++i)
        visit (buffer[start2 + i]);
}

bool LockFreeParameterFifo::remove (Parameter& parameter)
{
    bool found = false;
    const juce::ScopedLock sl (writerLock);

    // Visits all queued entries rather than stopping at the first match, because push() does not
    // merge duplicates.
    forEachQueuedSlot ([&] (Parameter*& slot) {
        if (slot == &parameter)
        {
            slot = nullptr;
            found = true;
        }
    });

    return found;
}

void LockFreeParameterFifo::clear()
{
    const juce::ScopedLock sl (writerLock);
    forEachQueuedSlot ([] (Parameter*& slot) { slot = nullptr; });

    // Every entry is cancelled, and the reader takes entries under this lock too, so the
    // positions can start over.
    fifo.reset();
}

void LockFreeParameterFifo::reportOverruns()
{
    // Taking the count and zeroing it in one step leaves overruns that arrive during the loop for
    // the next call. Each line shows the latest stored free space, not its own.
    for (int count = overruns.exchange (0, std::memory_order_relaxed); count > 0; --count)
        std::fprintf (stderr, "overrun in LockFreeParameterFifo, freespace is %d/%d\n",
                      freeSpaceAtOverrun.load (std::memory_order_relaxed), fifo.getTotalSize());
}
} // namespace hrbControllableLib

/*
 * Moves the last release of counted objects to the thread that calls releasePending(). Writers put
 * a counted reference into a fixed ring, and the reader drops it later. A full ring refuses the
 * object, and release() then deletes it on the spot.
 */
#include "framework/lib/notification/DeferredReleaseQueue.h"

#include "framework/lib/parameters/FrameworkLimits.h"

namespace hrbControllableLib
{
DeferredReleaseQueue& DeferredReleaseQueue::getInstance()
{
    static DeferredReleaseQueue instance (limits::deferredReleaseCapacity);
    return instance;
}

DeferredReleaseQueue::DeferredReleaseQueue (int capacity)
    : fifo (capacity), buffer (static_cast<size_t> (capacity), true)
{
}

DeferredReleaseQueue::~DeferredReleaseQueue()
{
    releasePending();
}

bool DeferredReleaseQueue::hand (juce::ReferenceCountedObject& object)
{
    // juce::AbstractFifo allows one writer at a time, so concurrent callers take turns here.
    const juce::SpinLock::ScopedLockType sl (writerLock);
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    // Taken before the scope ends, since its destructor publishes the entry and the reader may
    // drop the reference at once.
    object.incReferenceCount();
    buffer[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2] = &object;
    return true;
}

void DeferredReleaseQueue::release (juce::ReferenceCountedObject& object)
{
    if (! object.decReferenceCountWithoutDeleting())
        return;

    // Nobody else holds the object, so it can take the queue's reference from zero.
    if (! hand (object))
    {
        // The count is zero here; raising it to one lets the normal decrement delete the object.
        object.incReferenceCount();
        object.decReferenceCount();
    }
}

void DeferredReleaseQueue::releasePending()
{
    // Single reader: the positions of juce::AbstractFifo make the handed entries visible.
    while (fifo.getNumReady() > 0)
    {
        juce::ReferenceCountedObject* object = nullptr;

        {
            // The inner block frees the slot before the decrement, whose destructor may hand over
            // further objects; the loop then releases those too.
            const auto scope = fifo.read (1);
            object = buffer[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2];
        }

        object->decReferenceCount();
    }
}
} // namespace hrbControllableLib

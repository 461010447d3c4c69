#include "player/sequencing/SliceList.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"

std::atomic<SliceList::DeletionObserver> SliceList::deletionObserver { nullptr };

SliceList::SliceList (juce::Array<double> sliceValues, juce::Array<double> sliceSnapTimes)
    : values (std::move (sliceValues)), snapTimes (std::move (sliceSnapTimes))
{
}

SliceList::~SliceList()
{
    if (auto observer = deletionObserver.load (std::memory_order_acquire))
        observer();
}

void SliceList::setDeletionObserver (DeletionObserver observer) noexcept
{
    deletionObserver.store (observer, std::memory_order_release);
}

PublishedSliceList::PublishedSliceList()
{
    // A replaced list is released through the release queue on the audio thread; make the queue
    // now so that the first replacement does not allocate it there.
    hrbControllableLib::DeferredReleaseQueue::getInstance();
}

PublishedSliceList::~PublishedSliceList()
{
    if (auto* waiting = pending.exchange (nullptr, std::memory_order_acquire))
        waiting->decReferenceCount();

    if (adopted != nullptr)
        adopted->decReferenceCount();
}

bool PublishedSliceList::publish (const SliceListPtr& list)
{
    if (latest != nullptr && *latest == *list)
        return false;

    latest = list;
    list->incReferenceCount();

    // Release ordering makes the list's contents visible to the thread that adopts it.
    if (auto* replaced = pending.exchange (list.get(), std::memory_order_acq_rel))
        replaced->decReferenceCount();

    return true;
}

const SliceList* PublishedSliceList::acquire() noexcept
{
    if (pending.load (std::memory_order_relaxed) != nullptr)
    {
        if (auto* fresh = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            if (adopted != nullptr)
                hrbControllableLib::DeferredReleaseQueue::getInstance().release (*adopted);

            adopted = fresh;
        }
    }

    return adopted;
}

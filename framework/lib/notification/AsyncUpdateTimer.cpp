/*
 * Each tick drains the type's queued changes first, then drops the references that other threads
 * handed over.
 */
#include "framework/lib/notification/AsyncUpdateTimer.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"
#include "framework/lib/parameters/ParameterTypeImpl.h"

namespace hrbControllableLib
{
void AsyncUpdateTimer::timerCallback()
{
    type.drainQueue();
    DeferredReleaseQueue::getInstance().releasePending();
}
} // namespace hrbControllableLib

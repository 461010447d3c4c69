/*
 * On each timer tick, drains the type's queue and then releases what the deferred release queue
 * holds.
 */
#include "framework/lib/AsyncUpdateTimer.h"

#include "framework/lib/DeferredReleaseQueue.h"
#include "framework/lib/ParameterTypeImpl.h"

namespace hrbControllableLib
{
void AsyncUpdateTimer::timerCallback()
{
    type.drainQueue();
    DeferredReleaseQueue::getInstance().releasePending();
}
} // namespace hrbControllableLib

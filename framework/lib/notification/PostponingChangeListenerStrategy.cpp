#include "framework/lib/notification/PostponingChangeListenerStrategy.h"

PostponingChangeListenerStrategy::PostponingChangeListenerStrategy (hrbControllableAPI::Parameter& postponedParameter)
    : parameter (postponedParameter)
{
}

PostponingChangeListenerStrategy::~PostponingChangeListenerStrategy()
{
    if (pending.load (std::memory_order_relaxed))
        parameter->notifyListeners (false);
}

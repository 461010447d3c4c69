/*
 * Folds any number of recorded changes into one notification; the exchange clears the flag, so the
 * destructor stays silent after an explicit notifyIfChanged().
 */
#include "framework/lib/notification/PostponingChangeListenerStrategy.h"

PostponingChangeListenerStrategy::PostponingChangeListenerStrategy (hrbControllableAPI::Parameter& postponedParameter)
    : parameter (postponedParameter)
{
}

PostponingChangeListenerStrategy::~PostponingChangeListenerStrategy()
{
    notifyIfChanged();
}

void PostponingChangeListenerStrategy::notifyIfChanged()
{
    if (pending.exchange (false, std::memory_order_relaxed))
        parameter->notifyListeners (false);
}

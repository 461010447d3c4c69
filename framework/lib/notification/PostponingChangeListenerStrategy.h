#pragma once

#include "framework/api/Parameter.h"

#include <atomic>

/** Records that a parameter changed instead of notifying; when it goes, it notifies the parameter
    once if anything changed. Installed by PostponedChangeScope. */
class PostponingChangeListenerStrategy final : public hrbControllableAPI::ChangeListenerStrategy
{
public:
    explicit PostponingChangeListenerStrategy (hrbControllableAPI::Parameter& postponedParameter);
    ~PostponingChangeListenerStrategy() override;

    void valueChanged() override { pending.store (true, std::memory_order_relaxed); }

private:
    hrbControllableAPI::ParameterPtr parameter;
    std::atomic<bool> pending { false };
};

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

    bool postpones (const hrbControllableAPI::Parameter& candidate) const noexcept { return parameter.get() == &candidate; }

    /** Drops a recorded change without notifying. */
    void forgetChanges() noexcept { pending.store (false, std::memory_order_relaxed); }

    /** Notifies the parameter once if a change was recorded, and forgets it. */
    void notifyIfChanged();

private:
    hrbControllableAPI::ParameterPtr parameter;
    std::atomic<bool> pending { false };
};

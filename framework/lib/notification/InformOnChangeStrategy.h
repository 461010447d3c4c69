#pragma once

#include "framework/lib/notification/AbstractChangeListenerStrategy.h"

namespace hrbControllableLib
{
/** The strategy every parameter starts with: each change notifies the listeners at once. */
class InformOnChangeStrategy final : public AbstractChangeListenerStrategy
{
public:
    using AbstractChangeListenerStrategy::AbstractChangeListenerStrategy;

    void valueChanged() override { parameter.notifyListeners (false); }
};
} // namespace hrbControllableLib

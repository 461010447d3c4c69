#pragma once

#include "framework/api/Parameter.h"

#include <atomic>

namespace hrbControllableLib
{
/** The part of a value object that does not depend on its type: owner, role, undefined mark and
    choice index. The mark and the index are read on other threads than the writer's. */
class AbstractParameterValue : public hrbControllableAPI::ParameterValue
{
public:
    AbstractParameterValue (hrbControllableAPI::Parameter* owner, int role) noexcept;

    bool isUndefined() const override { return undefined.load (std::memory_order_relaxed); }
    int getChoiceIndex() const override { return choiceIndex.load (std::memory_order_relaxed); }
    int setUndefined() override;
    int copyFrom (const hrbControllableAPI::ParameterValue& source) override;
    int replaceWith (hrbControllableAPI::ParameterValue* other) override;
    hrbControllableAPI::Parameter* getParameter() const override { return owner; }
    int getRole() const override { return role; }
    hrbControllableAPI::ValueConverter* getConverter() const override;

    /** The owner's modifier, or null. */
    hrbControllableAPI::ValueModifier* getModifier() const;

protected:
    /** Tells the owner's current change strategy that this value changed. */
    void signalChange();

    void setChoiceIndex (int index) noexcept { choiceIndex.store (index, std::memory_order_relaxed); }

    /** Clears the mark; returns whether it was set. */
    bool clearUndefined() noexcept { return undefined.exchange (false, std::memory_order_relaxed); }

    bool isLimit() const noexcept
    {
        return role == hrbControllableAPI::minimumRole || role == hrbControllableAPI::maximumRole;
    }

private:
    hrbControllableAPI::Parameter* const owner;
    const int role;
    std::atomic<bool> undefined { true };
    std::atomic<int> choiceIndex { 0 };
};
} // namespace hrbControllableLib

#pragma once

#include "framework/api/AutomationHandle.h"
#include "framework/api/ChangeListenerList.h"
#include "framework/api/Parameter.h"
#include "framework/lib/notification/InformOnChangeStrategy.h"

#include <atomic>

namespace hrbControllableLib
{
/** The part of a parameter that is not about values: name, free texts, the excluded-from-state
    flag, the two listener lists and the change strategy. */
class AbstractParameter : public hrbControllableAPI::ParameterDef
{
public:
    explicit AbstractParameter (const juce::String& name);
    ~AbstractParameter() override;

    const juce::String& getName() const override { return name; }
    const juce::String& getAuxText1() const override { return auxText1; }
    const juce::String& getAuxText2() const override { return auxText2; }
    bool isExcludedFromState() const override { return excludedFromState.load (std::memory_order_relaxed); }

    void setAuxText1 (const juce::String& text) override { auxText1 = text; }
    void setAuxText2 (const juce::String& text) override { auxText2 = text; }
    void setExcludedFromState (bool excluded) override { excludedFromState.store (excluded, std::memory_order_relaxed); }

    hrbControllableAPI::AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int hostIndex,
                                                                  const juce::String& hostName,
                                                                  hrbControllableAPI::AutomationNormalizer* normalizer) override;
    void dropAutomationHandle() override { automationHandle = nullptr; }
    hrbControllableAPI::AutomationHandle* getAutomationHandle() const override { return automationHandle.get(); }

    void addListener (hrbControllableAPI::ParameterChangeListener* listener, bool synchronous) override;
    void removeListener (hrbControllableAPI::ParameterChangeListener* listener, bool synchronous) override;
    void notifyListeners (bool fromQueue) override;

    /** Decided from the lists themselves, so it holds whatever sequence of adds and removes led
        to them. */
    bool hasListeners() const override;

    hrbControllableAPI::ChangeListenerStrategyPtr getChangeListenerStrategy() const override;
    void setChangeListenerStrategy (hrbControllableAPI::ChangeListenerStrategy* strategy) override;

    hrbControllableAPI::ParameterDefPtr createForwardingCopy (const juce::String& newName, hrbControllableAPI::ParameterType* type) override;
    hrbControllableAPI::ParameterDefPtr createCopy (const juce::String& newName) override;

private:
    const juce::String name;
    juce::String auxText1, auxText2;
    std::atomic<bool> excludedFromState { false };
    // Set before this parameter's first queue entry: only a parameter that was ever queued has
    // entries to cancel when it goes. Each cancellation walks a type's whole queue, which holds
    // up to 65,536 entries while no drain runs.
    std::atomic<bool> everQueued { false };
    hrbControllableAPI::ParameterChangeListenerList asyncListeners { *this };
    hrbControllableAPI::ParameterChangeListenerList syncListeners { *this };

    // The strategy every parameter starts with is part of the parameter, which holds one reference
    // to it for its whole life: it never goes before the parameter, and while it is the current
    // strategy (nearly always) readers take it without the lock. Value writers on any thread read
    // the strategy while a postponed scope may swap it; the lock covers only the copy of the
    // pointer.
    mutable InformOnChangeStrategy ownStrategy;
    mutable juce::SpinLock strategyLock;
    hrbControllableAPI::ChangeListenerStrategyPtr strategy;
    std::atomic<bool> ownStrategyCurrent { true };

    // The handle holds this parameter too; the processor that published it breaks the cycle by
    // dropping the handle when it goes.
    hrbControllableAPI::AutomationHandlePtr automationHandle;
};
} // namespace hrbControllableLib

#pragma once

#include "framework/lib/parameters/AbstractParameter.h"

#include <atomic>

namespace hrbControllableLib
{
/** A parameter with its own name and listeners that answers every question about values with
    its target's objects, so reading or writing it reads or writes the target. It hears of its
    target's changes on the message thread and passes them on to its own listeners. Without a
    target (only the dynamic kind can lack one) it answers as a detached parameter: no type,
    undefined values, refused writes.

    It listens to its target only while it has listeners of its own: a change of the target that
    nobody would hear of through this parameter then costs the target's writer nothing (a playing
    source's position changes in every rendered block). Values are read from the target whether
    or not it listens. */
class AbstractDelegatingParameter : public AbstractParameter,
                                    public hrbControllableAPI::ParameterChangeListener
{
public:
    explicit AbstractDelegatingParameter (const juce::String& name);
    ~AbstractDelegatingParameter() override;

    /** The parameter answering for this one, or null. */
    virtual hrbControllableAPI::Parameter* getTarget() const = 0;

    hrbControllableAPI::ParameterType* getType() const override { return answering().getType(); }
    bool isExcludedFromState() const override { return answering().isExcludedFromState(); }
    hrbControllableAPI::ValueConverter* getValueConverter() const override { return answering().getValueConverter(); }
    hrbControllableAPI::ValueModifier* getValueModifier() const override { return answering().getValueModifier(); }
    hrbControllableAPI::ParameterValue* getValue() const override { return answering().getValue(); }
    hrbControllableAPI::ParameterValueList* getValueList() const override { return answering().getValueList(); }
    hrbControllableAPI::ParameterValue* getDefaultValue() const override { return answering().getDefaultValue(); }
    hrbControllableAPI::ParameterValue* getMinimum() const override { return answering().getMinimum(); }
    hrbControllableAPI::ParameterValue* getMaximum() const override { return answering().getMaximum(); }
    hrbControllableAPI::ParameterValueList* getChoices() const override;

    /** Nothing is stored in a delegating parameter: these report failure and change nothing. */
    int replaceValueObject (hrbControllableAPI::ParameterValue*, hrbControllableAPI::ParameterValue*) override { return 1; }
    int replaceValueList (hrbControllableAPI::ParameterValueList*, hrbControllableAPI::ParameterValueList*) override { return 1; }
    void setValueConverter (hrbControllableAPI::ValueConverter*) override {}
    void setValueModifier (hrbControllableAPI::ValueModifier*) override {}

    /** The handle belongs to the target: made on, stored in and bound to it. */
    hrbControllableAPI::AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int hostIndex,
                                                                  const juce::String& name, hrbControllableAPI::AutomationNormalizer* normalizer) override;
    void dropAutomationHandle() override;
    hrbControllableAPI::AutomationHandle* getAutomationHandle() const override;

    /** Makes getChoices answer the given list (or the target's again, with null). */
    void setChoicesOverride (hrbControllableAPI::ParameterValueList* choices);

    /** The first listener added makes this parameter listen to its target; the last one removed
        ends that. */
    void addListener (hrbControllableAPI::ParameterChangeListener* listener, bool synchronous) override;
    void removeListener (hrbControllableAPI::ParameterChangeListener* listener, bool synchronous) override;

    /** A change of the current target notifies this parameter's listeners. */
    void parameterChanged (hrbControllableAPI::ParameterPtr changed) override;

protected:
    const hrbControllableAPI::Parameter& answering() const;

    /** Registers the listener face with the target (true) or takes it away (false). Called only
        when the answer changes, under the subscription lock. */
    virtual void listenToTarget (bool listen) = 0;

    /** Whether this parameter has listeners and so listens to its target. */
    bool isListeningToTarget() const noexcept { return listening.load (std::memory_order_acquire); }

private:
    hrbControllableAPI::ParameterValueListPtr choicesOverride;

    // Listeners are added and removed on the message thread; the lock keeps the step from none to
    // some (and back) whole should two threads do it at once. The audio thread never takes it.
    juce::CriticalSection subscriptionLock;
    std::atomic<bool> listening { false };
};
} // namespace hrbControllableLib

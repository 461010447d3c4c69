#pragma once

#include "framework/api/ChangeListenerStrategy.h"
#include "framework/api/ParameterChangeListener.h"
#include "framework/api/ParameterType.h"

namespace juce
{
class AudioProcessor;
}

namespace hrbControllableAPI
{
class AutomationHandle;
class AutomationNormalizer;
class ParameterDef;

/** One typed, named parameter: value objects for its value, default, minimum and maximum, value
    lists for its entries and choices, a converter, an optional modifier and two listener lists.
    Values may be set on any thread; synchronous listeners run on the setting thread, asynchronous
    listeners on the message thread. */
class Parameter : public virtual juce::ReferenceCountedObject
{
public:
    ~Parameter() override = default;

    virtual const juce::String& getName() const = 0;
    virtual const juce::String& getAuxText1() const = 0;
    virtual const juce::String& getAuxText2() const = 0;
    virtual ParameterType* getType() const = 0;
    virtual bool isExcludedFromState() const = 0;
    virtual ValueConverter* getValueConverter() const = 0;

    /** The modifier, or null when values are stored as presented. */
    virtual ValueModifier* getValueModifier() const = 0;

    virtual ParameterValue* getValue() const = 0;
    virtual ParameterValueList* getValueList() const = 0;
    virtual ParameterValue* getDefaultValue() const = 0;
    virtual ParameterValue* getMinimum() const = 0;
    virtual ParameterValue* getMaximum() const = 0;
    virtual ParameterValueList* getChoices() const = 0;

    /** Puts the new value object in the place of the old one (value, minimum, maximum or default)
        and notifies. Returns 0, or 1 when the old object is none of them (nothing changes). */
    virtual int replaceValueObject (ParameterValue* oldValue, ParameterValue* newValue) = 0;

    /** Puts the new list in the place of the old one (value list or choices) and notifies.
        Returns 0, or 1 when the old list is neither (nothing changes). */
    virtual int replaceValueList (ParameterValueList* oldList, ParameterValueList* newList) = 0;

    /** Binds this parameter to a host parameter index of the processor: creates a handle, keeps
        it (releasing one kept before) and returns it. The handle owns the normalizer; without one
        it picks one from the parameter's type and choices. An empty name stands for the
        parameter's own. Message thread. */
    virtual AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int hostIndex,
                                                      const juce::String& name, AutomationNormalizer* normalizer) = 0;

    /** Releases the kept handle, if any. */
    virtual void dropAutomationHandle() = 0;

    /** The kept handle, or null when the parameter is not automated. */
    virtual AutomationHandle* getAutomationHandle() const = 0;

    /** Adds the listener to the synchronous or the asynchronous list; a listener already in that
        list is not added twice. */
    virtual void addListener (ParameterChangeListener* listener, bool synchronous) = 0;

    /** Removes the listener from that list. When the call returns, no delivery to the listener
        through that list is running on another thread. */
    virtual void removeListener (ParameterChangeListener* listener, bool synchronous) = 0;

    /** Tells the listeners of a change: the synchronous ones at once (unless fromQueue), the
        asynchronous ones on the message thread. */
    virtual void notifyListeners (bool fromQueue) = 0;

    virtual bool hasListeners() const = 0;

    virtual ChangeListenerStrategyPtr getChangeListenerStrategy() const = 0;

    /** Replaces the strategy; safe while values are being written on other threads. */
    virtual void setChangeListenerStrategy (ChangeListenerStrategy* strategy) = 0;

    /** A new parameter whose value, minimum, maximum and default forward to this parameter's
        (read and written through them); with a null type, this parameter's type. */
    virtual juce::ReferenceCountedObjectPtr<ParameterDef> createForwardingCopy (const juce::String& name, ParameterType* type) = 0;

    /** An independent parameter of the same type with this one's presented values. */
    virtual juce::ReferenceCountedObjectPtr<ParameterDef> createCopy (const juce::String& name) = 0;
};

/** A parameter with its setters. */
class ParameterDef : public Parameter
{
public:
    ~ParameterDef() override = default;

    virtual void setAuxText1 (const juce::String& text) = 0;
    virtual void setAuxText2 (const juce::String& text) = 0;

    /** Changes how values are presented and accepted from now on; stored values stay, nobody is
        notified. */
    virtual void setValueConverter (ValueConverter* converter) = 0;
    virtual void setValueModifier (ValueModifier* modifier) = 0;

    virtual void setExcludedFromState (bool excluded) = 0;
};

using ParameterPtr = juce::ReferenceCountedObjectPtr<Parameter>;
using ParameterDefPtr = juce::ReferenceCountedObjectPtr<ParameterDef>;
} // namespace hrbControllableAPI

#pragma once

#include "framework/api/ParameterValueList.h"
#include "framework/api/ValueModifier.h"

namespace hrbControllableAPI
{
class Parameter;
class ParameterDef;

/** One of the eight process-wide parameter types (bool, int, double and text, each scalar or
    list): the factory of parameters, value objects and value lists of its kind, and the owner of
    the queue through which changes made off the message thread reach asynchronous listeners. */
class ParameterType : public virtual juce::ReferenceCountedObject
{
public:
    ~ParameterType() override = default;

    virtual bool isString() const = 0;
    virtual bool isFloat() const = 0;
    virtual bool isInt() const = 0;
    virtual bool isBool() const = 0;
    virtual bool isList() const = 0;

    virtual juce::ReferenceCountedObjectPtr<ParameterDef> createParameter (const juce::String& name) = 0;

    /** A new undefined value object for the owner and role. */
    virtual ParameterValuePtr createValue (Parameter* owner, int role) = 0;
    virtual ParameterValueListPtr createValueList (Parameter* owner, int role) = 0;

    /** A new defined value object holding false, 0, 0.0 or the empty text. */
    virtual ParameterValuePtr createZeroValue (Parameter* owner, int role) = 0;

    virtual ValueConverter* getDefaultConverter() const = 0;
    virtual ValueModifier* getDefaultModifier() const = 0;

    /** Queues a change for delivery on the message thread; false when the queue was full. */
    virtual bool enqueueChange (Parameter* parameter) = 0;

    /** Cancels every queued change of the parameter; true when one was found. */
    virtual bool removeFromQueue (Parameter* parameter) = 0;

    /** Cancels every queued change. */
    virtual void clearQueue() = 0;

    /** Counted start and stop of the timer that delivers the queued changes. */
    virtual void startAsyncUpdates() = 0;
    virtual void stopAsyncUpdates() = 0;
};

using ParameterTypePtr = juce::ReferenceCountedObjectPtr<ParameterType>;
} // namespace hrbControllableAPI

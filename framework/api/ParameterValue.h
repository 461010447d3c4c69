#pragma once

#include "framework/api/ValueConverter.h"

namespace hrbControllableAPI
{
class Parameter;

/** The role a value object or value list plays in its owner parameter. */
enum ValueRole : int
{
    currentValueRole = 1,
    listEntryRole = 2,
    defaultValueRole = 3,
    minimumRole = 4,
    maximumRole = 5,
    choiceRole = 6
};

/** One value of a parameter: a raw bool, int, double or text plus an undefined mark, readable and
    writable as any of the four types through the owner's converter and modifier. Status results
    are 0 on success; a non-zero status means nothing was stored. */
class ParameterValue : public virtual juce::ReferenceCountedObject
{
public:
    ~ParameterValue() override = default;

    virtual bool isUndefined() const = 0;
    virtual juce::String getAsString() const = 0;
    virtual double getAsDouble() const = 0;
    virtual int getAsInt() const = 0;
    virtual bool getAsBool() const = 0;

    /** The position of this value among the owner's choices, −1 when it matches none. */
    virtual int getChoiceIndex() const = 0;
    virtual void updateChoiceIndex() = 0;

    /** The choice entry nearest to this value, the value itself when there are no choices, or null
        when every choice is undefined. Only double values snap; the others answer null. */
    virtual ParameterValue* snapToChoice() = 0;

    virtual int setUndefined() = 0;
    virtual int setFromString (const juce::String& text) = 0;
    virtual int setFromDouble (double value) = 0;
    virtual int setFromInt (int value) = 0;
    virtual int setFromBool (bool value) = 0;

    /** Writes the source's presented value, converted to this value's type, as a presented value. */
    virtual int copyFrom (const ParameterValue& source) = 0;

    /** Asks the owner to put the other value object in this one's place. */
    virtual int replaceWith (ParameterValue* other) = 0;

    virtual Parameter* getParameter() const = 0;
    virtual int getRole() const = 0;
    virtual ValueConverter* getConverter() const = 0;
};

using ParameterValuePtr = juce::ReferenceCountedObjectPtr<ParameterValue>;
} // namespace hrbControllableAPI

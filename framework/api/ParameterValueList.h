#pragma once

#include "framework/api/ParameterValue.h"

namespace hrbControllableAPI
{
/** An ordered list of value objects of one parameter: its value list (role 2) or its choices
    (role 6). Lists are changed by one thread at a time. */
class ParameterValueList : public virtual juce::ReferenceCountedObject
{
public:
    using ValueArray = juce::ReferenceCountedArray<ParameterValue>;

    ~ParameterValueList() override = default;

    virtual Parameter* getParameter() const = 0;
    virtual int getRole() const = 0;
    virtual int size() const = 0;

    /** The entry at the index, or null outside 0 to size − 1. */
    virtual ParameterValuePtr get (int index) const = 0;

    /** Copies the source into the entry at the index; 1 when the index is outside the list. */
    virtual int setAt (int index, const ParameterValue& source) = 0;

    /** Appends a new entry copied from the source and returns it. */
    virtual ParameterValue* add (const ParameterValue& source) = 0;

    /** Appends a new entry holding the owner's default value and returns it. */
    virtual ParameterValue* addNew() = 0;

    virtual int addDouble (double value) = 0;
    virtual int addString (const juce::String& text) = 0;
    virtual int addInt (int value) = 0;
    virtual int addBool (bool value) = 0;

    /** 0 when the entry was removed, 1 when it is not in the list. Removal notifies nobody. */
    virtual int remove (ParameterValue* entry) = 0;
    virtual int removeAt (int index) = 0;
    virtual void clear() = 0;

    virtual const ValueArray& getArray() const = 0;

    /** Asks the owner to put the new list in this one's place. */
    virtual int replaceInParameter (ParameterValueList* newList) = 0;

    /** Replaces the entries by copies of the other list's, notifying the owner at most once. */
    virtual int assignFrom (const ParameterValueList& other) = 0;
};

using ParameterValueListPtr = juce::ReferenceCountedObjectPtr<ParameterValueList>;
} // namespace hrbControllableAPI

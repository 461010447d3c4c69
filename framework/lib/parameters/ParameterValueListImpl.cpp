/*
 * Stores a parameter's list entries as value objects made by the owner's type. Each addition
 * appends an entry, copies a source or the owner's default value into it, and only then applies a
 * typed write.
 */
#include "framework/lib/parameters/ParameterValueListImpl.h"

#include "framework/lib/notification/PostponedChangeScope.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ParameterValueListImpl::ParameterValueListImpl (Parameter* ownerParameter, int listRole) noexcept
    : owner (ownerParameter), role (listRole)
{
}

ParameterValuePtr ParameterValueListImpl::get (int index) const
{
    // JUCE's index operator checks the range, so a bad index gives null.
    return entries[index];
}

int ParameterValueListImpl::setAt (int index, const ParameterValue& source)
{
    // The access below is unchecked, so this test must come first: with three entries, -1 and 3
    // are refused.
    if (! juce::isPositiveAndBelow (index, entries.size()))
        return 1;

    return entries.getObjectPointerUnchecked (index)->copyFrom (source);
}

ParameterValue* ParameterValueListImpl::appendNewEntry()
{
    // The owner must have a type here. The array's reference keeps the new entry alive.
    return entries.add (owner->getType()->createValue (owner, role));
}

ParameterValue* ParameterValueListImpl::add (const ParameterValue& source)
{
    auto* entry = appendNewEntry();
    entry->copyFrom (source);
    return entry;
}

ParameterValue* ParameterValueListImpl::addNew()
{
    // The entry is already in the list when a typed add writes to it, and stays there whatever
    // status that write returns.
    return add (*owner->getDefaultValue());
}

int ParameterValueListImpl::addDouble (double value) { return addNew()->setFromDouble (value); }
int ParameterValueListImpl::addString (const juce::String& text) { return addNew()->setFromString (text); }
int ParameterValueListImpl::addInt (int value) { return addNew()->setFromInt (value); }
int ParameterValueListImpl::addBool (bool value) { return addNew()->setFromBool (value); }

int ParameterValueListImpl::remove (ParameterValue* entry)
{
    // The search compares pointers, so a different object with an equal value is not found and
    // gives -1.
    const int index = entries.indexOf (entry);

    if (index < 0)
        return 1;

    entries.remove (index);
    return 0;
}

int ParameterValueListImpl::removeAt (int index)
{
    if (! juce::isPositiveAndBelow (index, entries.size()))
        return 1;

    entries.remove (index);
    return 0;
}

int ParameterValueListImpl::replaceInParameter (ParameterValueList* newList)
{
    return owner->replaceValueList (this, newList);
}

int ParameterValueListImpl::assignFrom (const ParameterValueList& other)
{
    // Without this test, clear() would empty the source before it is copied.
    if (&other == this)
        return 0;

    // Holds back the owner's change notifications while the list is emptied and refilled.
    PostponedChangeScope scope;
    scope.add (*owner);
    clear();

    for (auto* entry : other.getArray())
        add (*entry);

    scope.flush();
    return 0;
}
} // namespace hrbControllableLib

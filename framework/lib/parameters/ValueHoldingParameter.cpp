/*
 * Builds a parameter's value objects and lists through its type and later swaps them by identity.
 * The constructor makes the limits and choices first, then the default, then the current value as
 * a copy of it. Value objects read the converter and modifier back from here through atomic
 * pointers, and a successful replacement of a value or list ends in a notification.
 */
#include "framework/lib/parameters/ValueHoldingParameter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ValueHoldingParameter::ValueHoldingParameter (const juce::String& parameterName,
                                              ParameterType& parameterType,
                                              ParameterValue* defaultValueObject)
    : AbstractParameter (parameterName),
      type (&parameterType),
      converter (parameterType.getDefaultConverter()),
      modifier (parameterType.getDefaultModifier())
{
    // The type's default converter and modifier live as long as the type, which this parameter
    // holds; only those set later are held here.
    minimum = type->createValue (this, minimumRole);
    maximum = type->createValue (this, maximumRole);
    choices = type->createValueList (this, choiceRole);
    defaultValue = defaultValueObject != nullptr ? ParameterValuePtr (defaultValueObject)
                                                 : type->createZeroValue (this, defaultValueRole);
    value = type->createValue (this, currentValueRole);
    // Needs the type and choices in place, as AbstractParameterValue::copyFrom asks the owner for
    // both. An undefined default leaves the current value undefined too.
    value->copyFrom (*defaultValue);
    valueList = type->createValueList (this, listEntryRole);
}

// The queued changes are cancelled by AbstractParameter's destructor.
ValueHoldingParameter::~ValueHoldingParameter() = default;

ValueConverter* ValueHoldingParameter::getValueConverter() const
{
    return converter.load (std::memory_order_acquire);
}

ValueModifier* ValueHoldingParameter::getValueModifier() const
{
    return modifier.load (std::memory_order_acquire);
}

void ValueHoldingParameter::setValueConverter (ValueConverter* newConverter)
{
    // Held before it is published, so a reader that loads the new pointer gets an object this
    // parameter already keeps alive.
    hold (newConverter);
    converter.store (newConverter, std::memory_order_release);
}

void ValueHoldingParameter::setValueModifier (ValueModifier* newModifier)
{
    hold (newModifier);
    modifier.store (newModifier, std::memory_order_release);
}

void ValueHoldingParameter::hold (juce::ReferenceCountedObject* presenter)
{
    if (presenter != nullptr)
        heldPresenters.addIfNotAlreadyThere (presenter);
}

int ValueHoldingParameter::replaceValueObject (ParameterValue* oldValue, ParameterValue* newValue)
{
    if (oldValue == nullptr || newValue == nullptr)
        return 1;

    // Matched by address, not by content: an equal but different object gives 1 and no
    // notification.
    if (oldValue == value.get())
        value = newValue;
    else if (oldValue == minimum.get())
        minimum = newValue;
    else if (oldValue == maximum.get())
        maximum = newValue;
    else if (oldValue == defaultValue.get())
        defaultValue = newValue;
    else
        return 1;

    notifyListeners (false);
    return 0;
}

int ValueHoldingParameter::replaceValueList (ParameterValueList* oldList, ParameterValueList* newList)
{
    if (oldList == nullptr || newList == nullptr)
        return 1;

    if (oldList == valueList.get())
    {
        valueList = newList;
    }
    else if (oldList == choices.get())
    {
        choices = newList;
        // An index is a position in the old choices, so it is recomputed once the new list is in
        // place: a value found at 2 before and at 0 now goes from 2 to 0.
        value->updateChoiceIndex();

        for (auto* entry : valueList->getArray())
            entry->updateChoiceIndex();
    }
    else
    {
        return 1;
    }

    notifyListeners (false);
    return 0;
}
} // namespace hrbControllableLib

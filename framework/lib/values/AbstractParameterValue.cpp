/*
 * Keeps what value objects share whatever they store, and relies on the owner parameter for
 * converter, modifier, type and replacement. Copying ends in the setter that matches the owner's
 * type, or in the undefined mark.
 */
#include "framework/lib/values/AbstractParameterValue.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

AbstractParameterValue::AbstractParameterValue (Parameter* ownerParameter, int valueRole) noexcept
    : owner (ownerParameter), role (valueRole)
{
}

ValueConverter* AbstractParameterValue::getConverter() const
{
    return owner->getValueConverter();
}

ValueModifier* AbstractParameterValue::getModifier() const
{
    return owner->getValueModifier();
}

void AbstractParameterValue::signalChange()
{
    if (auto strategy = owner->getChangeListenerStrategy())
        strategy->valueChanged();
}

int AbstractParameterValue::setUndefined()
{
    undefined.store (true, std::memory_order_relaxed);
    signalChange();
    return 0;
}

int AbstractParameterValue::copyFrom (const ParameterValue& source)
{
    // Copied before the value, since GenericParameterValue::setRaw recomputes the index only when
    // the raw value differs; for an equal or undefined source this copy is what remains.
    if (auto* choices = owner->getChoices(); choices != nullptr && choices->size() > 0)
        setChoiceIndex (source.getChoiceIndex());

    if (source.isUndefined())
        return setUndefined();

    auto* type = owner->getType();

    if (type == nullptr)
        return 1;

    // The owner's type decides, not the source's: an int 3 copied into a float is read as 3.0.
    if (type->isFloat())
        return setFromDouble (source.getAsDouble());

    if (type->isString())
        return setFromString (source.getAsString());

    if (type->isInt())
        return setFromInt (source.getAsInt());

    if (type->isBool())
        return setFromBool (source.getAsBool());

    return 1;
}

int AbstractParameterValue::replaceWith (ParameterValue* other)
{
    return owner->replaceValueObject (this, other);
}
} // namespace hrbControllableLib

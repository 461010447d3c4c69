#pragma once

#include "framework/lib/parameters/AbstractParameter.h"

namespace hrbControllableLib
{
/** The standard parameter: it owns its type, converter, modifier, value objects and value lists.
    Converter and modifier are read on every thread that reads a value; replacing one keeps the
    previous object alive with the parameter, so a concurrent reader never uses a freed one. */
class ValueHoldingParameter : public AbstractParameter
{
public:
    /** Without a default value object the default is the type's zero (false, 0, 0.0, ""). */
    ValueHoldingParameter (const juce::String& name,
                           hrbControllableAPI::ParameterType& type,
                           hrbControllableAPI::ParameterValue* defaultValue = nullptr);
    ~ValueHoldingParameter() override;

    hrbControllableAPI::ParameterType* getType() const override { return type.get(); }
    hrbControllableAPI::ValueConverter* getValueConverter() const override;
    hrbControllableAPI::ValueModifier* getValueModifier() const override;
    hrbControllableAPI::ParameterValue* getValue() const override { return value.get(); }
    hrbControllableAPI::ParameterValueList* getValueList() const override { return valueList.get(); }
    hrbControllableAPI::ParameterValue* getDefaultValue() const override { return defaultValue.get(); }
    hrbControllableAPI::ParameterValue* getMinimum() const override { return minimum.get(); }
    hrbControllableAPI::ParameterValue* getMaximum() const override { return maximum.get(); }
    hrbControllableAPI::ParameterValueList* getChoices() const override { return choices.get(); }

    int replaceValueObject (hrbControllableAPI::ParameterValue* oldValue, hrbControllableAPI::ParameterValue* newValue) override;
    int replaceValueList (hrbControllableAPI::ParameterValueList* oldList, hrbControllableAPI::ParameterValueList* newList) override;

    void setValueConverter (hrbControllableAPI::ValueConverter* converter) override;
    void setValueModifier (hrbControllableAPI::ValueModifier* modifier) override;

private:
    void hold (juce::ReferenceCountedObject* presenter);

    const hrbControllableAPI::ParameterTypePtr type;
    std::atomic<hrbControllableAPI::ValueConverter*> converter;
    std::atomic<hrbControllableAPI::ValueModifier*> modifier;

    /** Every converter and modifier set on this parameter, each held once. */
    juce::ReferenceCountedArray<juce::ReferenceCountedObject> heldPresenters;

    hrbControllableAPI::ParameterValuePtr minimum, maximum;
    hrbControllableAPI::ParameterValueListPtr choices;
    hrbControllableAPI::ParameterValuePtr defaultValue, value;
    hrbControllableAPI::ParameterValueListPtr valueList;
};
} // namespace hrbControllableLib

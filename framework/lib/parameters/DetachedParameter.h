/*
 * Answers the parameter interface with one value object in four roles and one list in two, and
 * ignores attempts to exchange them. The null type also steers the base class: createCopy()
 * returns null, createForwardingCopy() does so unless the caller names a type, and a change
 * notified off the message thread is not queued.
 */
#pragma once

#include "framework/lib/parameters/AbstractParameter.h"

namespace hrbControllableLib
{
/** What a delegating parameter answers while it has no target: no type, undefined values that
    refuse every write with status 1, empty lists that take no entries. One shared instance. */
class DetachedParameter final : public AbstractParameter
{
public:
    static DetachedParameter& getInstance();

    hrbControllableAPI::ParameterType* getType() const override { return nullptr; }
    // The inherited setter still stores its flag, but this answer ignores it.
    bool isExcludedFromState() const override { return true; }
    hrbControllableAPI::ValueConverter* getValueConverter() const override { return converter.get(); }
    hrbControllableAPI::ValueModifier* getValueModifier() const override { return nullptr; }
    hrbControllableAPI::ParameterValue* getValue() const override { return value.get(); }
    hrbControllableAPI::ParameterValueList* getValueList() const override { return list.get(); }
    hrbControllableAPI::ParameterValue* getDefaultValue() const override { return value.get(); }
    hrbControllableAPI::ParameterValue* getMinimum() const override { return value.get(); }
    hrbControllableAPI::ParameterValue* getMaximum() const override { return value.get(); }
    hrbControllableAPI::ParameterValueList* getChoices() const override { return list.get(); }
    // An exchange is refused because the one value object stands for all four roles.
    int replaceValueObject (hrbControllableAPI::ParameterValue*, hrbControllableAPI::ParameterValue*) override { return 1; }
    int replaceValueList (hrbControllableAPI::ParameterValueList*, hrbControllableAPI::ParameterValueList*) override { return 1; }
    void setValueConverter (hrbControllableAPI::ValueConverter*) override {}
    void setValueModifier (hrbControllableAPI::ValueModifier*) override {}

private:
    DetachedParameter();

    // Set once in the constructor and never repointed, so the raw pointers the getters give out
    // stay valid as long as the parameter lives.
    const hrbControllableAPI::ValueConverterPtr converter;
    const hrbControllableAPI::ParameterValuePtr value;
    const hrbControllableAPI::ParameterValueListPtr list;
};
} // namespace hrbControllableLib

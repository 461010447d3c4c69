#pragma once

#include "framework/api/Parameter.h"

namespace hrbControllableLib
{
/** The value list (role 2) or the choices (role 6) of a parameter. Not locked: one thread at a
    time changes a list, normally the message thread or the thread that builds its owner. */
class ParameterValueListImpl final : public hrbControllableAPI::ParameterValueList
{
public:
    ParameterValueListImpl (hrbControllableAPI::Parameter* owner, int role) noexcept;

    hrbControllableAPI::Parameter* getParameter() const override { return owner; }
    int getRole() const override { return role; }
    int size() const override { return entries.size(); }
    hrbControllableAPI::ParameterValuePtr get (int index) const override;
    int setAt (int index, const hrbControllableAPI::ParameterValue& source) override;
    hrbControllableAPI::ParameterValue* add (const hrbControllableAPI::ParameterValue& source) override;
    hrbControllableAPI::ParameterValue* addNew() override;
    int addDouble (double value) override;
    int addString (const juce::String& text) override;
    int addInt (int value) override;
    int addBool (bool value) override;
    int remove (hrbControllableAPI::ParameterValue* entry) override;
    int removeAt (int index) override;
    void clear() override { entries.clear(); }
    const ValueArray& getArray() const override { return entries; }
    int replaceInParameter (hrbControllableAPI::ParameterValueList* newList) override;
    int assignFrom (const hrbControllableAPI::ParameterValueList& other) override;

    hrbControllableAPI::ValueConverter* getConverter() const { return owner->getValueConverter(); }

private:
    hrbControllableAPI::ParameterValue* appendNewEntry();

    hrbControllableAPI::Parameter* const owner;
    const int role;
    ValueArray entries;
};
} // namespace hrbControllableLib

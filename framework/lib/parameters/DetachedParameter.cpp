/*
 * Builds a parameter whose value reads as undefined and whose lists stay empty, whatever is
 * written to them. One value object and one list object, both private to this code, point back to
 * the parameter that holds them and ask it for the converter. The parameter is made at the first
 * getInstance() call and shared from then on.
 */
#include "framework/lib/parameters/DetachedParameter.h"

#include "framework/lib/converters/DefaultValueConverter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

namespace
{
class DetachedValue final : public ParameterValue
{
public:
    explicit DetachedValue (Parameter& ownerParameter) : owner (ownerParameter) {}

    bool isUndefined() const override { return true; }
    juce::String getAsString() const override { return {}; }
    double getAsDouble() const override { return 0.0; }
    int getAsInt() const override { return 0; }
    bool getAsBool() const override { return false; }
    // No choice can match, since the choice list is empty, so the index is -1 rather than 0, which
    // would name a first entry.
    int getChoiceIndex() const override { return -1; }
    void updateChoiceIndex() override {}
    ParameterValue* snapToChoice() override { return nullptr; }
    int setUndefined() override { return 1; }
    int setFromString (const juce::String&) override { return 1; }
    int setFromDouble (double) override { return 1; }
    int setFromInt (int) override { return 1; }
    int setFromBool (bool) override { return 1; }
    int copyFrom (const ParameterValue&) override { return 1; }
    int replaceWith (ParameterValue*) override { return 1; }
    Parameter* getParameter() const override { return &owner; }
    // The same object also serves as default, minimum and maximum, yet it reports the
    // current-value role for all of them.
    int getRole() const override { return currentValueRole; }
    ValueConverter* getConverter() const override { return owner.getValueConverter(); }

private:
    // A plain reference: the parameter holds this value by a counted pointer, and a counted one
    // back would form a cycle.
    Parameter& owner;
};

class DetachedList final : public ParameterValueList
{
public:
    explicit DetachedList (Parameter& ownerParameter) : owner (ownerParameter) {}

    Parameter* getParameter() const override { return &owner; }
    int getRole() const override { return listEntryRole; }
    int size() const override { return 0; }
    ParameterValuePtr get (int) const override { return nullptr; }
    int setAt (int, const ParameterValue&) override { return 1; }
    ParameterValue* add (const ParameterValue&) override { return nullptr; }
    // Null, so a caller must check before writing to the entry. The typed adds below return 1
    // directly instead of going through here.
    ParameterValue* addNew() override { return nullptr; }
    int addDouble (double) override { return 1; }
    int addString (const juce::String&) override { return 1; }
    int addInt (int) override { return 1; }
    int addBool (bool) override { return 1; }
    int remove (ParameterValue*) override { return 1; }
    int removeAt (int) override { return 1; }
    void clear() override {}
    // Nothing is ever added to the array, so a loop over it runs zero times.
    const ValueArray& getArray() const override { return entries; }
    int replaceInParameter (ParameterValueList*) override { return 1; }
    int assignFrom (const ParameterValueList&) override { return 1; }

private:
    Parameter& owner;
    ValueArray entries;
};
} // namespace

DetachedParameter& DetachedParameter::getInstance()
{
    // The language makes this initialisation happen once even when threads race for it. The static
    // pointer keeps one reference, so counted pointers that come and go elsewhere never delete the
    // instance.
    static const juce::ReferenceCountedObjectPtr<DetachedParameter> instance (new DetachedParameter());
    return *instance;
}

DetachedParameter::DetachedParameter()
    : AbstractParameter ("detached"),
      converter (new DefaultValueConverter()),
      value (new DetachedValue (*this)),
      list (new DetachedList (*this))
{
}
} // namespace hrbControllableLib

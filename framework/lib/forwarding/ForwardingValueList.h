#pragma once

#include "framework/lib/forwarding/ForwardingChangeListener.h"

#include <memory>

namespace hrbControllableLib
{
/** A read-only view of another parameter's list inside its owner: it answers the forwarded
    list's entries, refuses every change (−1, or no entry added) and relays the forwarded
    parameter's changes to the owner with its choice indices refreshed. The player gives a
    parameter another parameter's choices this way. */
class ForwardingValueList final : public hrbControllableAPI::ParameterValueList
{
public:
    ForwardingValueList (hrbControllableAPI::Parameter& owner, int role, hrbControllableAPI::ParameterValueList& forwarded);

    hrbControllableAPI::Parameter* getParameter() const override { return &owner; }
    int getRole() const override { return role; }
    int size() const override { return forwarded->size(); }
    hrbControllableAPI::ParameterValuePtr get (int index) const override { return forwarded->get (index); }
    const ValueArray& getArray() const override { return forwarded->getArray(); }

    int setAt (int, const hrbControllableAPI::ParameterValue&) override { return -1; }
    hrbControllableAPI::ParameterValue* add (const hrbControllableAPI::ParameterValue&) override { return nullptr; }
    hrbControllableAPI::ParameterValue* addNew() override { return nullptr; }
    int addDouble (double) override { return -1; }
    int addString (const juce::String&) override { return -1; }
    int addInt (int) override { return -1; }
    int addBool (bool) override { return -1; }
    int remove (hrbControllableAPI::ParameterValue*) override { return -1; }
    int removeAt (int) override { return -1; }
    void clear() override {}

    int replaceInParameter (hrbControllableAPI::ParameterValueList* newList) override;

    /** Passed to the owner's current value list. */
    int assignFrom (const hrbControllableAPI::ParameterValueList& other) override;

private:
    hrbControllableAPI::Parameter& owner;
    const int role;
    const hrbControllableAPI::ParameterValueListPtr forwarded;
    const std::unique_ptr<ForwardingChangeListener> relay;
};
} // namespace hrbControllableLib

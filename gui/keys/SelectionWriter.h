#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VendrilEngine;

namespace hrbControllableAPI
{
class Parameter;
}

/** Writes a parameter of the edit loop and the same parameter of every other selected key: the
    loop views and the key assignment area change all selected keys at once. The parameters given
    are the engine's "editLoop." paths (or any other path, which then names the loop parameter
    as it is); the other keys' parameters are "loop" + key + "." + that name. Message thread. */
class SelectionWriter
{
public:
    /** selection gives the selected keys when asked. */
    SelectionWriter (VendrilEngine& engine, std::function<juce::Array<int>()> selection);

    /** Copies the edit loop's value (or its value list, when it has entries) to the other keys. */
    void applyToSelectedKeys (hrbControllableAPI::Parameter& parameter) const;

    /** Writes the value to the parameter and to the other keys' parameters, each through its
        automation handle when it has one, so that the host is told. */
    void setDoubleOnSelection (hrbControllableAPI::Parameter& parameter, double value) const;
    void setBoolOnSelection (hrbControllableAPI::Parameter& parameter, bool value) const;

    /** Gives each other key's parameter its own choice of that index; the edit loop's parameter
        is left to the control bound to it. */
    void setChoiceOnSelection (hrbControllableAPI::Parameter& parameter, int choiceIndex) const;

    /** Raises "adjusting" of every selected key, so each prepares its sample again. */
    void markAdjusting() const;

private:
    /** The parameter of the same name on every selected key but the edit loop. */
    juce::Array<hrbControllableAPI::Parameter*> collect (const hrbControllableAPI::Parameter& parameter) const;

    VendrilEngine& engine;
    const std::function<juce::Array<int>()> selection;
};

/*
 * Carries a change of one parameter over to the same parameter of the other selected keys. The
 * selection is asked for anew on each call, and collect turns it into parameters that the public
 * methods then write. The edit loop is left out of that list, so methods differ in whether they
 * also write the parameter they were given.
 */
#include "gui/keys/SelectionWriter.h"

#include "player/engine/VendrilEngine.h"

namespace
{
// A parameter with an automation handle is written through it; the value is set directly only
// where there is none.
void writeDouble (hrbControllableAPI::Parameter& parameter, double value)
{
    if (auto* handle = parameter.getAutomationHandle())
        handle->setDouble (value);
    else
        parameter.getValue()->setFromDouble (value);
}

void writeBool (hrbControllableAPI::Parameter& parameter, bool value)
{
    if (auto* handle = parameter.getAutomationHandle())
        handle->setBool (value);
    else
        parameter.getValue()->setFromBool (value);
}
} // namespace

SelectionWriter::SelectionWriter (VendrilEngine& engineToWrite, std::function<juce::Array<int>()> selectedKeys)
    : engine (engineToWrite), selection (std::move (selectedKeys))
{
}

juce::Array<hrbControllableAPI::Parameter*> SelectionWriter::collect (const hrbControllableAPI::Parameter& parameter) const
{
    static const juce::String editLoopPrefix ("editLoop.");
    const auto& name = parameter.getName();
    // "editLoop.adjusting" becomes "adjusting" and, for selected key 12, is looked up as
    // "loop12.adjusting". Keys without such a parameter are skipped.
    const auto loopName = name.startsWith (editLoopPrefix) ? name.substring (editLoopPrefix.length()) : name;
    const int editLoop = engine.getDispatcher().getEditLoopIndex();

    juce::Array<hrbControllableAPI::Parameter*> collected;
    for (const int key : selection())
        if (key != editLoop)
            if (auto* found = engine.getDispatcher().getParameter ("loop" + juce::String (key) + "." + loopName))
                collected.add (found);

    return collected;
}

void SelectionWriter::applyToSelectedKeys (hrbControllableAPI::Parameter& parameter) const
{
    const auto* list = parameter.getValueList();
    // An empty list counts as no list, so the single value is copied then. The given parameter is
    // only read here: it must already hold the new value.
    const bool asList = list != nullptr && list->size() > 0;

    for (auto* other : collect (parameter))
    {
        if (asList && other->getValueList() != nullptr)
            other->getValueList()->assignFrom (*list);
        else
            other->getValue()->copyFrom (*parameter.getValue());
    }
}

void SelectionWriter::setDoubleOnSelection (hrbControllableAPI::Parameter& parameter, double value) const
{
    writeDouble (parameter, value);
    for (auto* other : collect (parameter))
        writeDouble (*other, value);
}

void SelectionWriter::setBoolOnSelection (hrbControllableAPI::Parameter& parameter, bool value) const
{
    writeBool (parameter, value);
    for (auto* other : collect (parameter))
        writeBool (*other, value);
}

// The index is looked up in each key's own choices, and a key where it is out of range keeps its
// value. The given parameter itself is not written.
void SelectionWriter::setChoiceOnSelection (hrbControllableAPI::Parameter& parameter, int choiceIndex) const
{
    for (auto* other : collect (parameter))
        if (auto* choices = other->getChoices(); choices != nullptr && juce::isPositiveAndBelow (choiceIndex, choices->size()))
            other->getValue()->copyFrom (*choices->get (choiceIndex));
}

void SelectionWriter::markAdjusting() const
{
    setBoolOnSelection (*engine.getDispatcher().getParameter ("editLoop.adjusting"), true);
}

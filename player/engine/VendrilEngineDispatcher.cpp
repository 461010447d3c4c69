#include "player/engine/VendrilEngineDispatcher.h"

#include "framework/lib/forwarding/DelegatingParameter.h"
#include "framework/lib/forwarding/DynamicDelegatingParameter.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/lib/values/DynamicParameterValue.h"
#include "framework/toolbox/state/ParameterPathIndex.h"

#include <typeinfo>

using hrbControllableAPI::Controllable;
using hrbControllableAPI::Parameter;
using hrbControllableLib::ParameterTypes;

namespace
{
const juce::String masterPrefix ("master."), editLoopPrefix ("editLoop."), editFlagName ("edit");

juce::String loopPrefix (int slot)
{
    return "loop" + juce::String (slot) + ".";
}

/** The parameter that answers for this one: a plain delegating parameter (what a chain forwards
    from its members) passes every question to its fixed target, so the engine's path may ask that
    target itself. Each saved or restored value then takes one hop fewer through parameters spread
    over the heap, thousands of them per state. A subclass (with answers of its own) stands. */
Parameter& answeringParameter (Parameter& parameter)
{
    if (typeid (parameter) == typeid (hrbControllableLib::DelegatingParameter))
        return *static_cast<hrbControllableLib::DelegatingParameter&> (parameter).getTarget();

    return parameter;
}

void appendDelegates (const juce::String& prefix, Controllable& source, hrbControllableLib::ForwardingStrategy::ParameterArray& out)
{
    for (auto* parameter : source.getParameters())
        out.add (new hrbControllableLib::DelegatingParameter (prefix + parameter->getName(), answeringParameter (*parameter)));
}
} // namespace

//==================================================================================================
PlyvaneEngineForwardingStrategy::PlyvaneEngineForwardingStrategy (EngineParameterSources& sources, VendrilEngineDispatcher& owner)
    : engine (sources), dispatcher (owner)
{
}

void PlyvaneEngineForwardingStrategy::buildParameters (const ControllableArray&, ParameterArray& out)
{
    appendDelegates (masterPrefix, engine.getMasterControllable(), out);

    for (int slot = 0; slot < engine.getNumLoops(); ++slot)
    {
        appendDelegates (loopPrefix (slot), engine.getLoopControllable (slot), out);

        auto flag = ParameterTypes::boolType().createParameter (loopPrefix (slot) + editFlagName);
        flag->setExcludedFromState (true);
        hrbControllableAPI::ParameterValuePtr value (
            new hrbControllableLib::DynamicBoolParameterValue (flag.get(), new EditLoopFlagProvider (dispatcher, *flag, slot), true));
        flag->getValue()->replaceWith (value.get());
        out.add (flag.get());
    }

    if (engine.getNumLoops() == 0)
        return;

    auto key = dispatcher.getEditLoopIndexParameter();

    for (auto* parameter : engine.getLoopControllable (0).getParameters())
        out.add (new hrbControllableLib::DynamicDelegatingParameter (editLoopPrefix + parameter->getName(), parameter->getName(), *this, key.get()));
}

int PlyvaneEngineForwardingStrategy::getValue (hrbControllableAPI::ParameterValue*, Controllable*& value)
{
    const int slot = dispatcher.getEditLoopIndex();
    value = juce::isPositiveAndBelow (slot, engine.getNumLoops()) ? &engine.getLoopControllable (slot) : nullptr;
    return 0;
}

//==================================================================================================
EditLoopFlagProvider::EditLoopFlagProvider (VendrilEngineDispatcher& owner, Parameter& flag, int flagSlot)
    : dispatcher (owner), slot (flagSlot), relay (*owner.getEditLoopIndexParameter(), flag, false)
{
}

int EditLoopFlagProvider::getValue (hrbControllableAPI::ParameterValue*, bool& value)
{
    value = dispatcher.getEditLoopIndex() == slot;
    return 0;
}

int EditLoopFlagProvider::setValue (hrbControllableAPI::ParameterValue*, bool value)
{
    if (! value)
        return -1;

    dispatcher.setEditLoopIndex (slot);
    return 0;
}

//==================================================================================================
VendrilEngineDispatcher::VendrilEngineDispatcher (EngineParameterSources& engine)
    : DispatchingControllable (*new PlyvaneEngineForwardingStrategy (engine, *this)),
      triggerSwitch (*ParameterTypes::boolType().createParameter ("triggerSwitch")),
      editLoopIndexShortcut (*editLoopIndex.getParameter().getValue()),
      editLoopIndexWord (editLoopIndex.getDirect()),
      triggerSwitchWord (triggerSwitch.getDirect())
{
    editLoopIndex.value.set (0);
    editLoopIndex.minimum.set (0);
    editLoopIndex.maximum.set (0);
    addParameter (&editLoopIndex.getParameterDef(), true);

    triggerSwitch.defaultValue.set (true);
    addParameter (&triggerSwitch.getParameterDef(), false);

    setTargetProvider (this, false);
}

VendrilEngineDispatcher::~VendrilEngineDispatcher()
{
    // The "editLoop." parameters ask the strategy, which the base releases before its parameters.
    index = nullptr;
    parameters.clear();
}

void VendrilEngineDispatcher::addTarget (Controllable& loop)
{
    targets.add (&loop);
    const int last = targets.size() - 1;
    editLoopIndex.maximum.set (last);
    editLoopIndex.choices.entryAt (last).set (last);
}

void VendrilEngineDispatcher::buildParameterList()
{
    // The shortcut was bound before "editLoopIndex" had its choices; its writes keep the choice
    // index in step only once it knows of them.
    editLoopIndexShortcut.refreshCache();

    // The path index keys the list's names by their bytes and makes one table for all of them.
    juce::ReferenceCountedArray<Controllable> self;
    self.add (this);
    index = std::make_unique<hrbControllableToolbox::ParameterPathIndex> (self, juce::StringArray (juce::String()));
}

Parameter* VendrilEngineDispatcher::getParameter (const juce::String& name)
{
    if (index == nullptr)
        return DispatchingControllable::getParameter (name);

    return index->find (name);
}

void VendrilEngineDispatcher::setEditLoopIndex (int slot)
{
    editLoopIndexShortcut.set (slot);
}

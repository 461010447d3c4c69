#pragma once

#include "framework/handle/ParameterHandles.h"
#include "framework/lib/forwarding/AbstractForwardingStrategy.h"
#include "framework/lib/forwarding/DispatchingControllable.h"
#include "framework/lib/forwarding/ForwardingChangeListener.h"
#include "framework/lib/values/DynamicValueProvider.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <memory>

class VendrilEngineDispatcher;

namespace hrbControllableToolbox
{
class ParameterPathIndex;
}

/** What the dispatcher forwards: the master chain's controllable and the loops' controllables in
    slot order. The engine implements it. */
class EngineParameterSources
{
public:
    virtual ~EngineParameterSources() = default;

    virtual hrbControllableAPI::Controllable& getMasterControllable() = 0;
    virtual int getNumLoops() const = 0;
    virtual hrbControllableAPI::Controllable& getLoopControllable (int slot) = 0;
};

/** Builds the dispatcher's forwarded paths: "master." + name for every master parameter, then
    per slot i "loop" + i + "." + name for every loop parameter followed by the slot's edit flag
    "loop" + i + ".edit", then "editLoop." + name for every name of loop 0, each following the
    loop that "editLoopIndex" selects. As the provider of those "editLoop." parameters it yields
    the selected loop's controllable (none while the index is outside the slots) and refuses
    writes. */
class PlyvaneEngineForwardingStrategy final : public hrbControllableLib::AbstractForwardingStrategy,
                                              public hrbControllableLib::DynamicValueProvider<hrbControllableAPI::Controllable*>
{
public:
    /** Neither is counted; the dispatcher holds this strategy and the engine holds both. */
    PlyvaneEngineForwardingStrategy (EngineParameterSources& engine, VendrilEngineDispatcher& dispatcher);

    /** The targets are not used: the paths come from the engine. */
    void buildParameters (const ControllableArray& targets, ParameterArray& out) override;
    int modeFor (const juce::String&, const ControllableArray&) override { return forwardToFirst; }

    int getValue (hrbControllableAPI::ParameterValue* requester, hrbControllableAPI::Controllable*& value) override;

private:
    EngineParameterSources& engine;
    VendrilEngineDispatcher& dispatcher;
};

/** The value of one slot's edit flag: true while "editLoopIndex" selects the slot. Writing true
    selects the slot; writing false is refused (−1) and changes nothing. Its listener relays every
    change of "editLoopIndex" to the flag's listeners (on the message thread). */
class EditLoopFlagProvider final : public hrbControllableLib::DynamicValueProvider<bool>
{
public:
    EditLoopFlagProvider (VendrilEngineDispatcher& dispatcher, hrbControllableAPI::Parameter& flag, int slot);

    int getValue (hrbControllableAPI::ParameterValue* requester, bool& value) override;
    int setValue (hrbControllableAPI::ParameterValue* requester, bool value) override;

private:
    VendrilEngineDispatcher& dispatcher;
    const int slot;
    hrbControllableLib::ForwardingChangeListener relay;
};

/** The root of an engine's parameter tree: "editLoopIndex" (not saved) and "triggerSwitch"
    (saved, true at first), then the forwarded paths of PlyvaneEngineForwardingStrategy. The list
    is built once, by buildParameterList after the engine has added every loop; from then on
    getParameter answers from a hash index over the list, exactly and case-sensitively, with the
    first parameter of a name, as the walk over the list would.

    Threads: built, filled and indexed on the message thread; getParameter after that on any
    thread (the index is never changed again). setEditLoopIndex runs on the audio thread too: it
    writes the stored int and notifies without allocating or locking. */
class VendrilEngineDispatcher final : public hrbControllableLib::DispatchingControllable,
                                      public hrbControllableLib::TargetProvider
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilEngineDispatcher>;

    /** The engine is not counted and must outlive the dispatcher. */
    explicit VendrilEngineDispatcher (EngineParameterSources& engine);
    ~VendrilEngineDispatcher() override;

    /** Adds the loop controllable of the next slot: "editLoopIndex" gets it as its maximum and
        as its last choice. Message thread, before buildParameterList. */
    void addTarget (hrbControllableAPI::Controllable& loop);

    /** Builds the forwarded list and its index. Message thread, once, after the last addTarget. */
    void buildParameterList();

    hrbControllableAPI::Parameter* getParameter (const juce::String& name) override;

    const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& getTargets() override { return targets; }

    int getEditLoopIndex() const noexcept { return editLoopIndexWord->load (std::memory_order_relaxed); }
    hrbControllableAPI::ParameterPtr getEditLoopIndexParameter() const { return &editLoopIndex.getParameter(); }
    bool isTriggerSwitchOn() const noexcept { return triggerSwitchWord->load (std::memory_order_relaxed); }

    /** Stores the slot in "editLoopIndex" and notifies its listeners when it changed. No range
        check: callers pass a slot. */
    void setEditLoopIndex (int index);

private:
    hrbControllableHandle::BoolParamDefHandle triggerSwitch;
    hrbControllableHandle::IntParamDefHandle editLoopIndex { "editLoopIndex" };
    hrbControllableLib::IntShortcutValue editLoopIndexShortcut;
    std::atomic<int>* editLoopIndexWord;
    std::atomic<bool>* triggerSwitchWord;
    juce::ReferenceCountedArray<hrbControllableAPI::Controllable> targets;
    std::unique_ptr<hrbControllableToolbox::ParameterPathIndex> index;
};

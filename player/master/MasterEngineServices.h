#pragma once

#include <juce_core/juce_core.h>

class SnapParameterFactory;
class VendrilLoop;

/** What the master chain uses of the engine that owns it: the engine's loops, the snap factory,
    and the loop work its tempo and trigger rules hand to the audio thread. The engine implements
    it.

    Threads: getNumLoopSlots, getLoops and getSnapParameterFactory are used while the chain is
    built (message thread), getLoops again on the audio thread: the engine fills the array once,
    after it has built the chain, and never changes it afterwards. trigger, resyncLoops and
    stopLoopsWithoutResync are called on the audio thread and must neither allocate nor block. */
class MasterEngineServices
{
public:
    virtual ~MasterEngineServices() = default;

    /** The key slots: how many loops the array holds once the engine is built. */
    virtual int getNumLoopSlots() const noexcept = 0;

    /** The engine's loop array, one loop per key slot. */
    virtual const juce::ReferenceCountedArray<VendrilLoop>& getLoops() const noexcept = 0;

    /** The factory of the trigger synchronisation's snap pair. */
    virtual SnapParameterFactory& getSnapParameterFactory() = 0;

    /** Switches the slot's trigger; the chain switches every slot off when "triggerPlayMode"
        goes off. */
    virtual void trigger (int slot, bool on, float velocity) = 0;

    /** Re-synchronises the loops to the master; with a and b null, as the chain calls it when its
        stretcher goes over to its bypass, every loop replays what the stretcher read ahead. */
    virtual void resyncLoops (VendrilLoop* a, VendrilLoop* b) = 0;

    /** Stops every loop without a re-sync, as a committed master tempo needs. */
    virtual void stopLoopsWithoutResync() = 0;
};

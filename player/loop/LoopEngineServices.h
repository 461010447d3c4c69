#pragma once

#include "framework/api/Parameter.h"

class SnapParameterFactory;
class VendrilLoop;
class VendrilSampleManager;

/** What a loop uses of the engine that owns it. The engine implements it; a loop copied for an
    export has none.

    Threads: the parameter getters, the snap factory and the sample manager are used while a loop
    is built (message thread). trigger, registerTrigger and resyncLoops are called on the audio
    thread and must neither allocate nor block; indexOfLoop is called on the thread that asks a
    loop for its slot, the audio thread among them. */
class LoopEngineServices
{
public:
    virtual ~LoopEngineServices() = default;

    virtual SnapParameterFactory& getSnapParameterFactory() = 0;

    /** The master chain's "masterBpm" (the tempo loops are rendered at) and "outputBpm". */
    virtual hrbControllableAPI::Parameter& getMasterBpmParameter() = 0;
    virtual hrbControllableAPI::Parameter& getOutputBpmParameter() = 0;

    virtual VendrilSampleManager& getSampleManager() = 0;

    /** The stereo output buses a loop can choose from (16 in a plug-in; at least 1). */
    virtual int getNumOutputBuses() const = 0;

    /** The slot of the loop in the engine's loop array, or −1 when it is not there. */
    virtual int indexOfLoop (const VendrilLoop& loop) const = 0;

    /** Switches the trigger of the loop in the slot on or off; velocity 0 … 1. */
    virtual void trigger (int slot, bool on, float velocity) = 0;

    /** Re-synchronises the loops to the master: every loop but a and b replays what the master
        stretcher read ahead, a and b (either may be null) restart with a pre-roll of as much. */
    virtual void resyncLoops (VendrilLoop* a, VendrilLoop* b) = 0;

    /** The trigger synchronisation registers (on) or withdraws (off) the loop's trigger. True
        when the loop starts at once, false when it waits for the next synchronisation point. */
    virtual bool registerTrigger (VendrilLoop& loop, bool on) = 0;
};

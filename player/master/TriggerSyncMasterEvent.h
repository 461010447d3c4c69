#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <atomic>

class TriggerSyncMasterSource;
class VendrilLoop;

/** The event on the master timeline that fires at each grid point of the trigger
    synchronisation: it moves itself to the next grid point and lets every loop start whose
    trigger is waiting. Enabled while a master tempo is known and "triggerPlayMode" is on. At
    equal times it runs before the events of higher priority.

    Threads: performed on the audio thread (allocates nothing); a change of the grid times
    reschedules it from the message thread, and the queue re-sorts under its own lock. */
class TriggerSyncMasterEvent final : public hrbControllableAudio::AbstractAudioEvent,
                                     public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int eventPriority = 0;

    TriggerSyncMasterEvent (TriggerSyncMasterSource& source,
                            hrbControllableAPI::Parameter& triggerPlayMode,
                            hrbControllableAPI::Parameter& masterBpm,
                            hrbControllableAPI::Parameter& snapTimes,
                            const juce::ReferenceCountedArray<VendrilLoop>& loops);
    ~TriggerSyncMasterEvent() override;

    bool isEnabled() const override;
    void perform() override;
    juce::String describe() override { return "TriggerSyncEvent of master chain"; }

    /** Synchronisations performed so far. */
    int getSyncCount() const noexcept { return syncs.load(); }

    /** The grid changed: an enabled event moves to the next grid point. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    TriggerSyncMasterSource& source;
    const juce::ReferenceCountedArray<VendrilLoop>& loops;
    hrbControllableLib::BoolShortcutValue triggerPlayMode;
    hrbControllableLib::FloatShortcutValue masterBpm;
    hrbControllableAPI::ParameterPtr snapTimes;
    std::atomic<int> syncs { 0 };
};

/*
 * Releases waiting loop triggers on the grid, taking each next grid point from the source that
 * owns it. Each run schedules the following one, and a change of the grid times moves the event in
 * between.
 */
#include "player/master/TriggerSyncMasterEvent.h"

#include "player/loop/VendrilLoop.h"
#include "player/master/TriggerSyncMasterSource.h"

TriggerSyncMasterEvent::TriggerSyncMasterEvent (TriggerSyncMasterSource& owner,
                                                hrbControllableAPI::Parameter& triggerPlayModeParameter,
                                                hrbControllableAPI::Parameter& masterBpmParameter,
                                                hrbControllableAPI::Parameter& snapTimesParameter,
                                                const juce::ReferenceCountedArray<VendrilLoop>& engineLoops)
    : AbstractAudioEvent (eventPriority),
      source (owner),
      loops (engineLoops),
      triggerPlayMode (*triggerPlayModeParameter.getValue()),
      masterBpm (*masterBpmParameter.getValue()),
      snapTimes (&snapTimesParameter)
{
    snapTimes->addListener (this, false);
}

TriggerSyncMasterEvent::~TriggerSyncMasterEvent()
{
    snapTimes->removeListener (this, false);
}

bool TriggerSyncMasterEvent::isEnabled() const
{
    return masterBpm.get() > 0.0 && triggerPlayMode.get();
}

void TriggerSyncMasterEvent::perform()
{
    // The point being fired is not chosen again, because nextSnapTime accepts only points a
    // minimum distance ahead of the timeline.
    setTime (source.nextSnapTime());
    ++syncs;

    for (auto* loop : loops)
        loop->getTriggerEnvelope().applyPendingTrigger();
}

void TriggerSyncMasterEvent::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    // An event without a queue is left alone; the source adds it to the chain in inputChanged.
    if (isEnabled() && getQueue() != nullptr)
        setTime (source.nextSnapTime());
}

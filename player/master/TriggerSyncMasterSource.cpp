/*
 * Decides whether a triggered loop starts at once or waits for the grid, and keeps the releasing
 * event on that grid. registerTrigger maintains the list of synced loops, and the first one
 * restarts the timeline so that the grid counts from its start. Later loops wait until the event,
 * timed by nextSnapTime, applies their triggers. Audio passes through unchanged, or as silence
 * while there is no input.
 */
#include "player/master/TriggerSyncMasterSource.h"

#include "framework/audio/AudioSourceChain.h"
#include "player/loop/VendrilLoop.h"
#include "player/master/TriggerSyncMasterEvent.h"
#include "player/sequencing/SnapParameterFactory.h"

#include <cmath>

TriggerSyncMasterSource::TriggerSyncMasterSource (hrbControllableAPI::Parameter& triggerPlayModeParameter,
                                                  const juce::ReferenceCountedArray<VendrilLoop>& loops,
                                                  int maxLoops,
                                                  hrbControllableAPI::Parameter& masterBpm,
                                                  SnapParameterFactory& snapFactory)
    : triggerPlayMode (*triggerPlayModeParameter.getValue()), synced (static_cast<size_t> (maxLoops)), capacity (maxLoops)
{
    auto pair = snapFactory.createSnapPair ("triggerSyncSnapTimes", "triggerSyncSnapMode");
    snapTimes = pair.times;
    snapMode = pair.mode;
    addParameter (snapTimes.get(), true);
    addParameter (snapMode.get(), true);
    snapModeView.rebind (*snapMode->getValue());
    snapTimes->addListener (this, true);
    snapMode->getValue()->setFromInt (defaultSnapMode);
    // Copies the times even if setting the default mode changed nothing and so notified no one.
    parameterChanged (snapTimes);

    event = new TriggerSyncMasterEvent (*this, triggerPlayModeParameter, masterBpm, *snapTimes, loops);
}

TriggerSyncMasterSource::~TriggerSyncMasterSource()
{
    snapTimes->removeListener (this, true);
}

void TriggerSyncMasterSource::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    auto& list = *snapTimes->getValueList();
    const int n = juce::jmin (list.size(), maxSnapTimes);

    // Shrinking first and growing last keeps every counted entry a time of either grid.
    numGridTimes.store (juce::jmin (n, numGridTimes.load()));

    for (int i = 0; i < n; ++i)
        gridTimes[static_cast<size_t> (i)].store (list.get (i)->getAsDouble());

    numGridTimes.store (n);
}

void TriggerSyncMasterSource::inputChanged (hrbControllableAudio::AudioSourceChain* owner, hrbControllableAudio::AudioSourceProvider*, hrbControllableAudio::AudioSourceProvider* newInput)
{
    input.store (newInput != nullptr ? newInput->getAudioSource() : nullptr);

    if (owner != nullptr && event->getQueue() == nullptr)
        owner->addEvent (*event);
}

void TriggerSyncMasterSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Loaded once, so the pointer tested is the one used even if inputChanged replaces it
    // meanwhile.
    if (auto* source = input.load())
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();
}

double TriggerSyncMasterSource::nextSnapTime() const
{
    auto& timeline = event->getTimeline();
    const double now = timeline.getCurrentTime();
    // The extra sample lets a time just short of a bar line count as the new bar; fraction is then
    // slightly negative.
    const double bar = std::trunc (now + timeline.getTimePerSample());
    const double fraction = now - bar;
    // The mode is held to the grids there are: one outside them (restored from a foreign state)
    // would overflow the sum or divide by zero.
    const double skip = 1.0 / (juce::jlimit (1, maxSnapTimes - 1, snapModeView.get()) + 1.0);
    const int n = numGridTimes.load();

    // With 4 snaps, skip is 0.2, just under the spacing of 0.25. At 3.26 the point 0.5 is 0.24
    // ahead and gives 3.5; at 3.4 it is too near, so 3.75 follows.
    for (int i = 0; i < n; ++i)
        if (const double t = gridTimes[static_cast<size_t> (i)].load(); t - fraction > skip)
            return bar + t;

    return bar + 1.0;
}

bool TriggerSyncMasterSource::registerTrigger (VendrilLoop& loop, bool on)
{
    auto* const end = synced.get() + numSynced;
    auto* const found = std::find (synced.get(), end, &loop);

    if (! on)
    {
        if (found != end)
        {
            // Closing the gap keeps the loops in trigger order, so the first entry stays the
            // longest listed.
            std::move (found + 1, end, found);
            --numSynced;
        }

        return true;
    }

    if (found == end && ! loop.getSampleSource().isSingleShot() && numSynced < capacity)
        synced[numSynced++] = &loop;

    // The count includes a loop added just above: a second loop sees 2 and gets false, meaning
    // wait, while the mode is on.
    if (numSynced > 1)
        return ! triggerPlayMode.get();

    // Timeline and event return to 0 together, so the event is due at the restart and then moves
    // on, to 0.25 with 4 snaps.
    event->getTimeline().setCurrentTime (0.0);
    event->setTime (0.0);
    return true;
}

void TriggerSyncMasterSource::checkMissedSnap (hrbControllableAudio::AudioEventTimeline& timeline)
{
    const double scheduled = event->getTime();

    // One sample of lateness is tolerated, and a time of 0, as set by a restart, never counts as
    // missed.
    if (scheduled > 0.0 && timeline.getCurrentTime() > scheduled + timeline.getTimePerSample() && event->isEnabled())
        event->setTime (nextSnapTime());
}

#pragma once

#include "framework/audio/AudioEventTimeline.h"
#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <array>
#include <atomic>

class SnapParameterFactory;
class TriggerSyncMasterEvent;
class VendrilLoop;

/** The last stage of the master chain: while "triggerPlayMode" is on, loops whose keys are
    pressed do not start at once but together at the next point of the bar grid. The source owns
    the grid ("triggerSyncSnapMode", snaps per bar, 4 at construction, and "triggerSyncSnapTimes",
    the bar fractions; neither saved), the list of synced loops and the event that releases the
    waiting loops at each grid point. It passes its input through untouched.

    Threads: registerTrigger, checkMissedSnap, nextSnapTime and rendering run on the audio thread
    and allocate nothing (the synced list has room for every loop from construction). The grid
    may change on the message thread; the audio thread reads a copy of its times kept in atomics. */
class TriggerSyncMasterSource final : public hrbControllableLib::BasicControllable,
                                      public hrbControllableAudio::ChainableAudioSourceProvider,
                                      public juce::AudioSource,
                                      public hrbControllableAPI::ParameterChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TriggerSyncMasterSource>;

    static constexpr int defaultSnapMode = 4;
    /** The finest grid has 64 snaps per bar: 65 times from 0 to 1. */
    static constexpr int maxSnapTimes = 65;

    /** loops is the engine's fixed loop array; it must outlive the source. Message thread. */
    TriggerSyncMasterSource (hrbControllableAPI::Parameter& triggerPlayMode,
                             const juce::ReferenceCountedArray<VendrilLoop>& loops,
                             int maxLoops,
                             hrbControllableAPI::Parameter& masterBpm,
                             SnapParameterFactory& snapFactory);
    ~TriggerSyncMasterSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The first grid point (bars) more than 1 / (snaps per bar + 1) of a bar ahead of the
        event's timeline; the next bar line when none of this bar is. */
    double nextSnapTime() const;

    /** Off: the loop leaves the synced list; true. On: the loop joins it (a single shot never
        does); with more than one listed it starts at once only while "triggerPlayMode" is off,
        otherwise (the first) it starts at once and restarts the master timeline at 0. */
    bool registerTrigger (VendrilLoop& loop, bool on);

    /** When the timeline moved past the scheduled grid point without firing it, the event moves
        to the next one. Once per block. */
    void checkMissedSnap (hrbControllableAudio::AudioEventTimeline& timeline);

    /** The first synced loop, or null. */
    VendrilLoop* getFirstSyncedLoop() const noexcept { return numSynced > 0 ? synced[0] : nullptr; }
    int getNumSyncedLoops() const noexcept { return numSynced; }

    TriggerSyncMasterEvent& getEvent() const noexcept { return *event; }
    hrbControllableAPI::ParameterDef& getSnapTimesParameter() const noexcept { return *snapTimes; }
    hrbControllableAPI::ParameterDef& getSnapModeParameter() const noexcept { return *snapMode; }

    /** Copies the grid times for the audio thread. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

protected:
    void inputChanged (hrbControllableAudio::AudioSourceChain* owner, hrbControllableAudio::AudioSourceProvider*, hrbControllableAudio::AudioSourceProvider* newInput) override;

private:
    hrbControllableLib::BoolShortcutValue triggerPlayMode;
    hrbControllableAPI::ParameterDefPtr snapTimes, snapMode;
    hrbControllableLib::IntShortcutValue snapModeView;
    std::array<std::atomic<double>, maxSnapTimes> gridTimes {};
    std::atomic<int> numGridTimes { 0 };
    juce::HeapBlock<VendrilLoop*> synced;
    const int capacity;
    int numSynced = 0;
    std::atomic<juce::AudioSource*> input { nullptr };
    juce::ReferenceCountedObjectPtr<TriggerSyncMasterEvent> event;
};

#pragma once

#include "framework/audio/AudioEventQueue.h"
#include "player/sequencing/SliceEvent.h"
#include "player/sequencing/SliceList.h"

#include <memory>

class FloatValueCombiner;
class SnapParameterFactory;
class SliceStartTarget;

/** Turns the per-slice values of one parameter P of a loop (its target) into slice events. It
    owns P's name + ".snapMode" (the number of slices), P's name + ".slices" (one value per slice;
    its value is the value of the slice now playing) and P's name + ".snapTimes" (the slice starts,
    kept by the snap factory), and places one event per slice start on the loop's queue. Targets
    are doubles or bools.

    Threads: the snap listener runs on the thread that changes the snap mode (normally the message
    thread), the republishing listener of the slices parameter on the message thread; both hold the
    sequencer's lock, read the slices parameter's value list and publish what the rendering thread
    reads (PublishedSliceList). The slices parameter's list is never read on the rendering thread:
    findSliceValue, applyAt and the slice events read only the published list and take no lock.
    Other threads read the latest published list under the lock (getLatestSliceList). */
class SliceSequencer : public hrbControllableLib::BasicControllable,
                       public hrbControllableAPI::ParameterChangeListener
{
public:
    SliceSequencer (hrbControllableAPI::Parameter& target, hrbControllableAudio::AudioEventQueue& queue, SnapParameterFactory& snapFactory);
    ~SliceSequencer() override;

    /** Fills an empty slices list with one default per slice, publishes the lists and replaces
        this sequencer's events on the queue by one per slice start. Allocates; never on the
        rendering thread. */
    virtual void rebuildEvents();

    /** Maps the per-slice values onto the new slice count: new slice j takes the value of the old
        slice int(j / ((m − 1) / d)) (single precision), d values, m snap times. An empty list, or
        one that already fits, is left alone. The slices parameter's listeners hear of it once in
        every case. The caller holds the lock. */
    virtual void resliceValues();

    /** The snap times changed: reslice and rebuild, under the lock. The slices parameter changed
        (message thread): republish when the list differs from the one published last. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    struct SliceValue
    {
        bool found = false;
        double value = 0.0;
        double start = 0.0;
    };

    /** The slice whose start is the last one strictly before the position; a position at or before
        the first start finds the last slice. Nothing is found while the values do not fit the snap
        times. Rendering thread; lock-free. */
    SliceValue findSliceValue (double position);

    /** Makes the value of the slice at the position current; with skipAtSliceStart, a position
        exactly at the found slice's start is left to its event. Rendering thread; lock-free. */
    void applyAt (double position, bool skipAtSliceStart);

    /** Writes the slices parameter's current value (a double target); its listeners, the combiner
        among them, hear of a change. Never allocates. */
    void setCurrentValue (double value);

    /** Writes the target itself (a bool target); its listeners hear of a change. */
    void setCurrentValue (bool value);

    /** Takes ownership of the combiner that sets the target from the slice value. */
    void setCombiner (std::unique_ptr<FloatValueCombiner> newCombiner);
    FloatValueCombiner* getCombiner() const noexcept { return combiner.get(); }

    hrbControllableAPI::Parameter& getSlicesParameter() const noexcept { return *slices; }
    hrbControllableAPI::Parameter& getTargetParameter() const noexcept { return *target; }
    hrbControllableAPI::Parameter& getSnapModeParameter() const noexcept { return *snapMode; }
    hrbControllableAPI::Parameter& getSnapTimesParameter() const noexcept { return *snapTimes; }

    /** The list the rendering thread reads; for the slice-aware resampler and the events. */
    PublishedSliceList& getPublishedList() const noexcept { return *published; }

    /** The list published last, read under the lock; any thread but the rendering one. */
    SliceListPtr getLatestSliceList() const;

    /** The events placed on the queue, in slice order; message thread. */
    const juce::ReferenceCountedArray<SliceEvent>& getEvents() const noexcept { return events; }

protected:
    /** A new event for slice i at its start time; plain sequencers make a SliceEvent. */
    virtual SliceEventPtr createSliceEvent (double time, int sliceIndex);

    /** Reslices the list with values read and written as doubles or as bools; false when it was
        left alone. */
    bool resliceList (bool asBool);

    juce::CriticalSection lock;

private:
    void publishLocked();

    hrbControllableAudio::AudioEventQueue& queue;
    const hrbControllableAPI::ParameterPtr target;
    const hrbControllableAPI::ParameterDefPtr slices;
    hrbControllableAPI::ParameterDefPtr snapTimes;
    hrbControllableAPI::ParameterDefPtr snapMode;
    const bool boolTarget;
    const PublishedSliceListPtr published { new PublishedSliceList() };
    juce::ReferenceCountedArray<SliceEvent> events;
    hrbControllableLib::FloatShortcutValue currentValue;
    hrbControllableLib::BoolShortcutValue currentFlag;
    std::unique_ptr<FloatValueCombiner> combiner;
};

/** The sequencer of the resampler's "resamplingRatio": its events also tell the resampler that a
    slice starts. */
class ResamplingSliceSequencer final : public SliceSequencer
{
public:
    ResamplingSliceSequencer (hrbControllableAPI::Parameter& resamplingRatio, hrbControllableAudio::AudioEventQueue& queue,
                              SnapParameterFactory& snapFactory, SliceStartTarget& resampler);
    ~ResamplingSliceSequencer() override;

protected:
    SliceEventPtr createSliceEvent (double time, int sliceIndex) override;

private:
    SliceStartTarget& resampler;
};

/** The sequencer of the sample source's "reverse": its events also move the read position when
    the direction changes. Reslices its bools without a postponed notification. */
class ReverseSliceSequencer final : public SliceSequencer
{
public:
    ReverseSliceSequencer (hrbControllableAPI::Parameter& reverse, hrbControllableAudio::AudioEventQueue& queue, SnapParameterFactory& snapFactory,
                           hrbControllableAPI::Parameter& totalLength, hrbControllableAPI::Parameter& nextReadPosition);
    ~ReverseSliceSequencer() override;

    void resliceValues() override;

protected:
    SliceEventPtr createSliceEvent (double time, int sliceIndex) override;

private:
    const hrbControllableAPI::ParameterPtr totalLength;
    const hrbControllableAPI::ParameterPtr nextReadPosition;
};

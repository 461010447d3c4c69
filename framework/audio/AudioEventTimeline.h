#pragma once

#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <atomic>
#include <cstdint>

namespace hrbControllableAudio
{
class AudioEventQueue;

/** The clock of an event queue: a "currentTime" parameter that advances as the chain renders,
    and a change count that moves with every change of it. A move backwards re-sorts the queue.
    Derived timelines give the unit and how rendering moves them. */
class AudioEventTimeline : public hrbControllableLib::BasicControllable,
                           public hrbControllableAPI::ParameterChangeListener
{
public:
    AudioEventTimeline();
    ~AudioEventTimeline() override;

    /** The stored value of "currentTime", read without a call into the parameter. */
    virtual double getCurrentTime() const { return currentTimeShortcut.get(); }

    /** Writes "currentTime"; its listeners hear of a change. */
    virtual void setCurrentTime (double time) { currentTimeShortcut.set (time); }

    hrbControllableAPI::ParameterPtr getCurrentTimeParameter() const { return &currentTime.getParameter(); }

    /** Moves whenever the current time changes. */
    std::uint64_t getChangeCount() const noexcept { return changeCount.load (std::memory_order_acquire); }

    virtual double getTimePerSample() const = 0;

    /** The distance to the time in whole samples, truncated toward zero. */
    virtual int samplesUntil (double time) const = 0;

    virtual void advance (int numSamples) = 0;

    /** Whether the time has not passed yet (false when either is not a number). */
    virtual bool isNotPast (double time) const = 0;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** A distance in samples truncated toward zero and held to the int range; 0 for a distance
        that is not a number. A corrupted time or tempo can make any double of a timeline's
        arithmetic, and converting one outside the range is undefined. */
    static int toSampleDistance (double samples) noexcept;

protected:
    /** For timelines that move without touching "currentTime". */
    void countChange() noexcept { changeCount.fetch_add (1, std::memory_order_acq_rel); }

    /** Has the attached queue, if any, re-sort its events; for timelines that jump without
        touching "currentTime". */
    void sortQueue();

private:
    friend class AudioEventQueue;

    std::atomic<std::uint64_t> changeCount { 0 };
    double lastTime = 0.0;
    hrbControllableHandle::FloatParamDefHandle currentTime { "currentTime" };
    hrbControllableLib::FloatShortcutValue currentTimeShortcut;
    std::atomic<AudioEventQueue*> queue { nullptr };
};

/** A timeline counted in samples. */
class SampleEventTimeline : public AudioEventTimeline
{
public:
    double getTimePerSample() const override { return 1.0; }
    int samplesUntil (double time) const override { return toSampleDistance (time - getCurrentTime()); }
    void advance (int numSamples) override { setCurrentTime (getCurrentTime() + numSamples); }
    bool isNotPast (double time) const override { return time >= getCurrentTime(); }
};

using AudioEventTimelinePtr = juce::ReferenceCountedObjectPtr<AudioEventTimeline>;
} // namespace hrbControllableAudio

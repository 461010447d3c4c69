#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "player/sequencing/SnapGrid.h"

class LoopEventHost;
class SnapParameterFactory;

/** At the loop's end fraction: returns playback to the loop's begin (the sample's start for a
    begin within half an output sample of its end) and applies a pending range.
    Owns the loop-range parameters: the range now playing ("beginLoopFraction", "endLoopFraction",
    fractions of the sample; an end at or before the begin runs over the end of the sample) and the
    range that takes effect at the next loop end ("nextBeginLoop", "nextLoopLength", and
    "nextEndLoop" made from them), whose choices are the loop's snap grid ("loopSnapTimes").
    A direct change of the current range is copied back into the next range at the next end.

    Threads: performs on the rendering thread without locks or allocation; the parameters may be
    written on any thread. "nextEndLoop" follows "nextBeginLoop" and "nextLoopLength" at once on
    the writing thread, and perform makes it again from their stored values, so that a length
    written on any thread before the block that reaches the end applies at that end. The snap
    grid ("loopSnapTimes", rebuilt on the thread that changes "loopSnapMode") is never read while
    rendering: the event's own writes of the next range leave the values' choice index alone, and
    the message thread brings it up to date when it hears of them. Other threads read the grid
    through getSnapGrid. */
class EndOfLoopEvent final : public hrbControllableAudio::AbstractAudioEvent,
                             public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int endPriority = 3;

    EndOfLoopEvent (hrbControllableAPI::Parameter& totalLength, hrbControllableAPI::Parameter& nextReadPosition, SnapParameterFactory& snapFactory,
                    LoopEventHost& loop);
    ~EndOfLoopEvent() override;

    /** While "loopingEnabled" is true. */
    bool isEnabled() const override { return loopingEnabled.get(); }
    void perform() override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    juce::String describe() override;

    /** The loop's snap grid as "loopSnapMode" last made it; for any thread. */
    const SnapGrid& getSnapGrid() const noexcept { return *snapGrid; }

private:
    /** Sets the choice index of a next-range value that the event wrote. Message thread. */
    class ChoiceIndexRefresher final : public hrbControllableAPI::ParameterChangeListener
    {
    public:
        void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    };

    void updateNextEnd();

    LoopEventHost& loop;
    hrbControllableLib::IntShortcutValue totalLength, nextReadPosition;
    hrbControllableHandle::BoolParamDefHandle loopingEnabledParameter;
    hrbControllableHandle::FloatParamDefHandle beginLoopFraction { "beginLoopFraction" }, endLoopFraction { "endLoopFraction" },
        nextBeginLoop { "nextBeginLoop" }, nextEndLoop { "nextEndLoop" }, nextLoopLength { "nextLoopLength" };
    hrbControllableAPI::ParameterDefPtr loopSnapTimes, loopSnapMode;
    SnapGrid::Ptr snapGrid;
    ChoiceIndexRefresher choiceIndexRefresher;
    hrbControllableLib::BoolShortcutValue loopingEnabled;
    hrbControllableLib::FloatShortcutValue begin, end, nextBegin, nextEnd, nextLength;
    // The range applied last; rendering thread only.
    double lastBegin = 0.0, lastEnd = 0.0;
};

/** At the end of the sample (time 1): wraps time and read position to the sample's start, for
    loop ranges that run over the end. Rendering thread. */
class EndOfSampleEvent final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    static constexpr int endOfSamplePriority = 2;

    explicit EndOfSampleEvent (hrbControllableAPI::Parameter& nextReadPosition);

    void perform() override;
    juce::String describe() override;

private:
    hrbControllableLib::IntShortcutValue nextReadPosition;
};

/** At the loop's end fraction when the loop does not repeat: stops the loop ("trigger" and
    "playing" false) and puts the read position back at the begin, once at least one sample was
    played since the trigger. The timeline stays; the loop returns it when it no longer plays.
    Performs on the rendering thread without locks or allocation. */
class SingleShotEndEvent final : public hrbControllableAudio::AbstractAudioEvent,
                                 public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int endPriority = 3;

    SingleShotEndEvent (LoopEventHost& loop, hrbControllableAPI::Parameter& totalLength);
    ~SingleShotEndEvent() override;

    /** Binds the loop's parameters once, after the loop made them; message thread. */
    void bind (hrbControllableAPI::Parameter& trigger, hrbControllableAPI::Parameter& playing, hrbControllableAPI::Parameter& loopingEnabled,
               hrbControllableAPI::Parameter& beginLoopFraction, hrbControllableAPI::Parameter& endLoopFraction,
               hrbControllableAPI::Parameter& nextReadPosition);

    /** While "loopingEnabled" is false (and bound). */
    bool isEnabled() const override { return endFraction != nullptr && ! loopingEnabled.get(); }
    void perform() override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    juce::String describe() override;

private:
    LoopEventHost& loop;
    hrbControllableLib::IntShortcutValue totalLength, nextReadPosition;
    hrbControllableLib::BoolShortcutValue trigger, playing, loopingEnabled;
    hrbControllableLib::FloatShortcutValue begin, end;
    hrbControllableAPI::ParameterPtr endFraction;
};

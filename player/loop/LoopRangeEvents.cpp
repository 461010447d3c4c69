/*
 * Moves playback at the end of a loop range, at the end of the sample and at the end of a loop
 * that does not repeat. Each event holds a time on the loop's timeline, a fraction of the sample,
 * and its perform writes the shared read position. The two end events take their time from
 * "endLoopFraction" through synchronous listeners. "loopingEnabled" picks which of those two is
 * enabled. The next range stays apart from the playing one until EndOfLoopEvent::perform takes it
 * over.
 */
#include "player/loop/LoopRangeEvents.h"

#include "framework/lib/forwarding/ForwardingValueList.h"
#include "player/loop/LoopEventHost.h"
#include "player/sequencing/SliceSequencer.h"
#include "player/sequencing/SnapParameterFactory.h"

#include <cmath>

using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

namespace
{
/** A begin of 1 is the start of the sample. */
double wrapBegin (double fraction)
{
    return fraction == 1.0 ? 0.0 : fraction;
}

/** The read position of a fraction of L samples, an exact half to the even neighbour (the default
    rounding mode). */
int positionOf (int length, double fraction)
{
    // Halves show the rounding: 5 samples at 0.5 give 2.5 and position 2, 7 samples at 0.5 give
    // 3.5 and position 4.
    return static_cast<int> (std::nearbyint (length * fraction));
}

juce::String describeWithPriority (const char* name, int priority)
{
    return juce::String (name) + " (Priority=" + juce::String (priority) + ")";
}
} // namespace

EndOfLoopEvent::EndOfLoopEvent (Parameter& totalLengthParameter, Parameter& nextReadPositionParameter, SnapParameterFactory& snapFactory,
                                LoopEventHost& owner)
    : AbstractAudioEvent (endPriority),
      loop (owner),
      totalLength (*totalLengthParameter.getValue()),
      nextReadPosition (*nextReadPositionParameter.getValue()),
      loopingEnabledParameter (*ParameterTypes::boolType().createParameter ("loopingEnabled"))
{
    loopingEnabledParameter.defaultValue.set (true);
    addParameter (&loopingEnabledParameter.getParameterDef());

    auto pair = snapFactory.createSnapPair ("loopSnapTimes", SnapParameterFactory::loopSnapModeName);
    loopSnapTimes = pair.times;
    loopSnapMode = pair.mode;
    snapGrid = pair.grid;

    // The defaults describe the whole sample: begin 0 and length 1 give a next end of 1, which
    // updateNextEnd folds to 0, the same as the default of "endLoopFraction".
    for (auto* fraction : { &beginLoopFraction, &endLoopFraction, &nextBeginLoop, &nextEndLoop, &nextLoopLength })
    {
        fraction->minimum.set (0.0);
        fraction->maximum.set (1.0);
        fraction->defaultValue.set (fraction == &nextLoopLength ? 1.0 : 0.0);
        addParameter (&fraction->getParameterDef(), fraction == &nextEndLoop);
    }

    // Bound while the next range has no choices yet, so that the event's writes never look at
    // the choices, which are the snap grid that another thread may be rebuilding.
    nextBegin.rebind (*nextBeginLoop.getParameter().getValue());
    nextEnd.rebind (*nextEndLoop.getParameter().getValue());
    nextLength.rebind (*nextLoopLength.getParameter().getValue());

    // The next range snaps to the loop's grid: its choices are the snap times themselves.
    for (auto* next : { &nextBeginLoop, &nextEndLoop, &nextLoopLength })
    {
        // The list forwards to the snap times instead of copying them, so a rebuilt grid shows up
        // as the choices without another step here.
        auto& parameter = next->getParameterDef();
        ParameterValueListPtr grid (new hrbControllableLib::ForwardingValueList (parameter, choiceRole, *loopSnapTimes->getValueList()));
        parameter.getChoices()->replaceInParameter (grid.get());
        // The false makes this listener asynchronous, which puts the refresh on the message
        // thread, away from the rendering thread that may have written the value.
        parameter.addListener (&choiceIndexRefresher, false);
    }

    addParameter (loopSnapMode.get());
    addParameter (loopSnapTimes.get(), true);

    loopingEnabled.rebind (*loopingEnabledParameter.getParameter().getValue());
    begin.rebind (*beginLoopFraction.getParameter().getValue());
    end.rebind (*endLoopFraction.getParameter().getValue());

    // The true makes these calls synchronous on the writing thread. "nextEndLoop" is not among
    // them because the listener itself writes it, and the begin is not because perform reads it
    // when needed.
    for (auto* heard : { &nextBeginLoop, &nextLoopLength, &endLoopFraction })
        heard->getParameter().addListener (this, true);
}

EndOfLoopEvent::~EndOfLoopEvent()
{
    // The lists and flags match those of the constructor; a parameter may live longer than the
    // event and must not call it afterwards.
    for (auto* heard : { &nextBeginLoop, &nextLoopLength, &endLoopFraction })
        heard->getParameter().removeListener (this, true);

    for (auto* next : { &nextBeginLoop, &nextEndLoop, &nextLoopLength })
        next->getParameter().removeListener (&choiceIndexRefresher, false);
}

void EndOfLoopEvent::ChoiceIndexRefresher::parameterChanged (ParameterPtr parameter)
{
    if (parameter != nullptr)
        if (auto* value = parameter->getValue())
            value->updateChoiceIndex();
}

void EndOfLoopEvent::parameterChanged (ParameterPtr parameter)
{
    // A new end moves the event on the timeline at once. The other two parameters heard only
    // change the next range, so the event's time stays.
    if (parameter.get() == &endLoopFraction.getParameter())
        setTime (end.get());
    else
        updateNextEnd();
}

void EndOfLoopEvent::updateNextEnd()
{
    // A range may run over the end of the sample: begin 0.75 and length 0.5 give 1.25, which
    // becomes an end of 0.25. A sum of exactly 1 becomes 0.
    double e = nextBegin.get() + nextLength.get();

    if (e >= 1.0)
        e -= 1.0;
    else if (e < 0.0)
        e += 1.0;

    nextEnd.set (e);
}

void EndOfLoopEvent::perform()
{
    // Both begins are wrapped before they are compared, so that 1 and 0, the same place in the
    // sample, do not count as a change.
    const double pendingBegin = wrapBegin (nextBegin.get());
    const double currentBegin = wrapBegin (begin.get());
    const double currentEnd = end.get();
    updateNextEnd();

    // A direct change is recognised by comparing with the range this event applied last. It goes
    // before a pending range, which is overwritten below and so never applied.
    if (currentBegin != lastBegin || currentEnd != lastEnd)
    {
        // The range itself was changed: the next range follows it.
        double length = currentEnd - currentBegin;

        // From 0.75 to 0.25 the difference is -0.5 and the length 0.5. Equal begin and end give 0
        // and so the whole sample, length 1.
        if (length <= 0.0)
            length += 1.0;

        nextLength.set (length);
        nextBegin.set (currentBegin);
        lastBegin = currentBegin;
        lastEnd = currentEnd;
    }
    else if (pendingBegin != currentBegin || nextEnd.get() != currentEnd)
    {
        // Read once, so that the end and lastEnd get the same number even when another thread
        // writes the next range meanwhile; a difference would look like a direct change at the
        // next loop end.
        const double pendingEnd = nextEnd.get();
        begin.set (pendingBegin);
        end.set (pendingEnd);
        lastBegin = pendingBegin;
        lastEnd = pendingEnd;
    }

    // The ranges above are settled even without a sample; only the jump needs a length.
    const int length = totalLength.get();

    if (length <= 0)
        return;

    auto& timeline = getTimeline();
    double h = begin.get();

    // A begin at the end of the sample, or so near it that the end-of-sample event falls on the
    // same output sample, is the sample's start: from there that event would send the time to 0,
    // and at an end of 0 this one would send it back to the end, again and again.
    if (1.0 - h < 0.5 * timeline.getTimePerSample())
        h = 0.0;

    // A time less than one output sample from the begin is left alone. With begin and end both at
    // 0.25, for example, the event falls on its own target.
    if (std::abs (timeline.getCurrentTime() - h) >= timeline.getTimePerSample())
        timeline.setCurrentTime (h);

    nextReadPosition.set (positionOf (length, h));

    // The sequencers get h and not the stored begin, so that they agree with the time and the read
    // position when the begin was moved to 0.
    for (int i = 0; i < loop.getNumSliceSequencers(); ++i)
        loop.getSliceSequencer (i).applyAt (h, true);
}

juce::String EndOfLoopEvent::describe()
{
    return describeWithPriority ("EndOfLoopEvent", getPriority());
}

EndOfSampleEvent::EndOfSampleEvent (Parameter& nextReadPositionParameter)
    : AbstractAudioEvent (endOfSamplePriority), nextReadPosition (*nextReadPositionParameter.getValue())
{
    setTime (1.0);
}

void EndOfSampleEvent::perform()
{
    getTimeline().setCurrentTime (0.0);
    nextReadPosition.set (0);
}

juce::String EndOfSampleEvent::describe()
{
    return describeWithPriority ("EndOfSampleEvent", getPriority());
}

SingleShotEndEvent::SingleShotEndEvent (LoopEventHost& owner, Parameter& totalLengthParameter)
    : AbstractAudioEvent (endPriority), loop (owner), totalLength (*totalLengthParameter.getValue())
{
}

SingleShotEndEvent::~SingleShotEndEvent()
{
    // Before bind there is no listener to remove.
    if (endFraction != nullptr)
        endFraction->removeListener (this, true);
}

void SingleShotEndEvent::bind (Parameter& triggerParameter, Parameter& playingParameter, Parameter& loopingEnabledParameter,
                               Parameter& beginLoopFraction, Parameter& endLoopFraction, Parameter& nextReadPositionParameter)
{
    // A second bind would leave the first end parameter with a listener that the destructor no
    // longer removes.
    jassert (endFraction == nullptr);
    trigger.rebind (*triggerParameter.getValue());
    playing.rebind (*playingParameter.getValue());
    loopingEnabled.rebind (*loopingEnabledParameter.getValue());
    begin.rebind (*beginLoopFraction.getValue());
    end.rebind (*endLoopFraction.getValue());
    nextReadPosition.rebind (*nextReadPositionParameter.getValue());
    // isEnabled tests this pointer before it reads "loopingEnabled", so it is set after the
    // handles are bound.
    endFraction = &endLoopFraction;
    endFraction->addListener (this, true);
    // The listener hears later changes only; the present end has to be taken over here.
    setTime (end.get());
}

void SingleShotEndEvent::parameterChanged (ParameterPtr)
{
    setTime (end.get());
}

void SingleShotEndEvent::perform()
{
    // With equal begin and end the event is due where playback starts, and would stop the loop
    // before its first sample. The count is also below 0 while a pre-roll is being replayed.
    if (loopingEnabled.get() || loop.getSamplesPlayedInLoop() <= 0)
        return;

    trigger.set (false);
    playing.set (false);
    nextReadPosition.set (positionOf (totalLength.get(), begin.get()));
}

juce::String SingleShotEndEvent::describe()
{
    return describeWithPriority ("SingleShotEndEvent", getPriority());
}

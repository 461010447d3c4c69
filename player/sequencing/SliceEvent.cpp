/*
 * Timed events that carry one entry of a published slice list into the slices parameter, and into
 * a second parameter where one is given. isEnabled tells whether the write would change the slices
 * parameter, and perform does it. The list is read afresh in each of these calls, and the write is
 * skipped when it is missing or too short for the event's index. The resampler and reverse events
 * first deal with the playback position, then write the value.
 */
#include "player/sequencing/SliceEvent.h"

#include "framework/audio/AudioEventQueue.h"
#include "player/sequencing/SliceStartTarget.h"

using namespace hrbControllableAPI;

SliceEvent::SliceEvent (double eventTime, int index, Parameter& slicesParameter, PublishedSliceList& publishedList, Parameter* secondParameter,
                        int eventPriority)
    : AbstractAudioEvent (eventPriority),
      sliceIndex (index),
      slices (&slicesParameter),
      published (&publishedList),
      boolSlices (slicesParameter.getType()->isBool())
{
    jassert (boolSlices || slicesParameter.getType()->isFloat());
    setTime (eventTime);

    if (boolSlices)
        sliceFlag.rebind (*slicesParameter.getValue());
    else
        sliceValue.rebind (*slicesParameter.getValue());

    if (secondParameter != nullptr)
    {
        if (secondParameter->getType()->isBool())
            secondFlag.rebind (*secondParameter->getValue());
        else
            secondValue.rebind (*secondParameter->getValue());
    }
}

double SliceEvent::currentValue() const
{
    return boolSlices ? (sliceFlag.get() ? 1.0 : 0.0) : sliceValue.get();
}

bool SliceEvent::isEnabled() const
{
    const auto* list = readList();

    if (list == nullptr || sliceIndex >= list->getNumValues())
        return false;

    // The comparison is exact, so for bool slices an entry counts as current only if it is 0 or 1:
    // an entry of 0.7 would set the flag, yet still differ from its 1.0.
    return currentValue() != list->getValue (sliceIndex);
}

void SliceEvent::makeCurrent (double value)
{
    if (boolSlices)
        sliceFlag.set (value > 0.5);
    else
        sliceValue.set (value);

    // At most one of these two is bound, and neither without a second parameter; the code relies
    // on an unbound shortcut accepting a set.
    secondFlag.set (value > 0.5);
    secondValue.set (value);
}

void SliceEvent::perform()
{
    if (const auto* list = readList(); list != nullptr && sliceIndex < list->getNumValues())
        makeCurrent (list->getValue (sliceIndex));
}

juce::String SliceEvent::describe()
{
    return "SliceEvent for " + slices->getName() + " (Priority=" + juce::String (getPriority()) + ")";
}

ResamplerSliceEvent::ResamplerSliceEvent (double eventTime, int index, Parameter& slicesParameter, PublishedSliceList& publishedList,
                                          SliceStartTarget& target)
    : SliceEvent (eventTime, index, slicesParameter, publishedList), resampler (target)
{
}

void ResamplerSliceEvent::perform()
{
    // A rebuild on another thread may take the event out of its queue while it performs; the
    // event then leaves the slice to the new ones.
    auto* owner = getQueue();

    if (owner == nullptr)
        return;

    // The target hears of the start before the slice's value is written. The base perform then
    // reads the list again and checks the index itself.
    if (const auto* list = readList())
        resampler.startSlice (list->getNumValues(), getTime(), owner->getTimeline().getCurrentTime());

    SliceEvent::perform();
}

ReverseSliceEvent::ReverseSliceEvent (double eventTime, int index, Parameter& slicesParameter, PublishedSliceList& publishedList,
                                      Parameter& totalLengthParameter, Parameter& nextReadPositionParameter, Parameter& reverse)
    : SliceEvent (eventTime, index, slicesParameter, publishedList, &reverse, reversePriority),
      totalLength (*totalLengthParameter.getValue()),
      nextReadPosition (*nextReadPositionParameter.getValue())
{
}

void ReverseSliceEvent::perform()
{
    auto* owner = getQueue();
    const auto* list = readList();

    // Taken out of its queue by a rebuild meanwhile: the new events take over.
    if (owner == nullptr || list == nullptr || getSliceIndex() >= list->getNumValues())
        return;

    const bool reversed = list->getValue (getSliceIndex()) > 0.5;
    // Read before makeCurrent overwrites it: the switch back to forward needs a new position too,
    // while forward to forward leaves the read position alone.
    const bool wasReversed = currentValue() > 0.5;

    if (reversed || wasReversed)
    {
        const double x = owner->getTimeline().getCurrentTime();
        const double f = list->getNumValues();
        const double length = totalLength.get();
        // With uniform slices, (f − 1) / f − x is where the audio at x begins in the reversed sample.
        const double position = reversed ? length * ((f - 1.0) / f - x) : length * x;
        // With 4 slices, a length of 1000 and x = 0.25, a reversed slice starts at 1000 × (0.75 −
        // 0.25) = 500, and a forward one after a reversed one at 250. Adding 0.5 before the cast
        // rounds a position of 0 or more to the nearest integer.
        nextReadPosition.set (static_cast<int> (position + 0.5));
    }

    makeCurrent (reversed ? 1.0 : 0.0);
}

/*
 * Keeps one parameter's per-slice values in step with its snap times, and turns both into queue
 * events and a published list that the rendering thread reads. A change of the snap times maps the
 * values onto the new slice count, publishes them with the times, then exchanges the events; a
 * change of the slices parameter only republishes. On the rendering side, a position is looked up
 * in the published list and the value found becomes the current one.
 */
#include "player/sequencing/SliceSequencer.h"

#include "framework/lib/notification/PostponedChangeScope.h"
#include "player/sequencing/FloatValueCombiner.h"
#include "player/sequencing/SnapParameterFactory.h"

using namespace hrbControllableAPI;

namespace
{
juce::Array<double> readDoubles (const ParameterValueList& list)
{
    juce::Array<double> result;
    result.ensureStorageAllocated (list.size());

    for (auto* entry : list.getArray())
        result.add (entry->getAsDouble());

    return result;
}
// Values are compared exactly, without a tolerance: the published doubles are copies of these same
// entries, so a difference is a real change.
template <typename Read>
bool sameEntries (const ParameterValueList& list, int size, Read published)
{
    if (list.size() != size)
        return false;

    for (int i = 0; i < size; ++i)
        if (list.get (i)->getAsDouble() != published (i))
            return false;

    return true;
}

juce::Array<hrbControllableAudio::AbstractAudioEvent*> eventPointers (const juce::ReferenceCountedArray<SliceEvent>& events)
{
    juce::Array<hrbControllableAudio::AbstractAudioEvent*> pointers;
    pointers.ensureStorageAllocated (events.size());

    for (auto* event : events)
        pointers.add (event);

    return pointers;
}

bool matches (const SliceList& published, const ParameterValueList& values, const ParameterValueList& times)
{
    return sameEntries (values, published.getNumValues(), [&] (int i) { return published.getValue (i); })
           && sameEntries (times, published.getNumSnapTimes(), [&] (int i) { return published.getSnapTime (i); });
}
} // namespace

SliceSequencer::SliceSequencer (Parameter& targetParameter, hrbControllableAudio::AudioEventQueue& eventQueue, SnapParameterFactory& snapFactory)
    : queue (eventQueue),
      target (&targetParameter),
      slices (targetParameter.createCopy (targetParameter.getName() + ".slices")),
      boolTarget (targetParameter.getType()->isBool())
{
    jassert (boolTarget || targetParameter.getType()->isFloat());
    auto pair = snapFactory.createSnapPair (targetParameter.getName() + ".snapTimes", targetParameter.getName() + ".snapMode");
    snapTimes = pair.times;
    snapMode = pair.mode;

    addParameter (snapMode.get());
    addParameter (slices.get());
    addParameter (snapTimes.get(), true);
    snapTimes->addListener (this, true);
    slices->addListener (this, false);

    // Only one shortcut is bound: a bool target is written directly, a double one through the
    // slices parameter's value. No events are placed here, because a virtual createSliceEvent
    // called during this constructor would still be the base version.
    if (boolTarget)
        currentFlag.rebind (*targetParameter.getValue());
    else
        currentValue.rebind (*slices->getValue());
}

SliceSequencer::~SliceSequencer()
{
    // The listeners go first, so that no later change calls back into a sequencer whose derived
    // part is already gone; then its events leave the queue.
    snapTimes->removeListener (this, true);
    slices->removeListener (this, false);
    queue.replaceEvents (eventPointers (events), {});
}

void SliceSequencer::rebuildEvents()
{
    const juce::ScopedLock sl (lock);
    auto& values = *slices->getValueList();
    auto& times = *snapTimes->getValueList();

    if (values.size() == 0 && times.size() >= 2)
    {
        // The listeners hear of the filled list once, not of every default appended.
        PostponedChangeScope scope;
        scope.add (*slices);

        for (int i = 0; i < times.size() - 1; ++i)
            values.add (*slices->getDefaultValue());
    }

    // The new list is out before the new events can fire, so that none of them finds its slice
    // missing.
    publishLocked();

    // The queue sorts once for the whole exchange: a loop's nine sequencers put a hundred and
    // more events on one queue, and a sort per added event made the loops' construction slow.
    juce::ReferenceCountedArray<SliceEvent> rebuilt;
    rebuilt.ensureStorageAllocated (times.size());

    // The last time only ends the last slice and gets no event: 17 times make 16 events, the last
    // at 15/16.
    for (int i = 0; i < times.size() - 1; ++i)
        rebuilt.add (createSliceEvent (times.get (i)->getAsDouble(), i));

    queue.replaceEvents (eventPointers (events), eventPointers (rebuilt));
    // The old events now live in rebuilt until the method returns, so the raw pointers given to
    // the queue stayed valid during the exchange.
    events.swapWith (rebuilt);
}

// The event gets an index, not a value, and looks the value up in the published list; an edited
// value therefore needs a republish but no new event.
SliceEventPtr SliceSequencer::createSliceEvent (double time, int sliceIndex)
{
    return new SliceEvent (time, sliceIndex, *slices, *published);
}

bool SliceSequencer::resliceList (bool asBool)
{
    auto& values = *slices->getValueList();
    const int d = values.size();
    const int m = snapTimes->getValueList()->size();

    if (d == 0 || m == d + 1)
        return false;

    const auto previous = readDoubles (values);
    values.clear();
    // Single precision on purpose: its truncation decides the borders of the stored lists.
    const float step = static_cast<float> (m - 1) / static_cast<float> (d);

    // From 4 slices to 8, step is 8 / 4 = 2, so j = 2 and 3 both take old value 1. From 16 to 8,
    // step is 0.5 and j = 3 takes old value 6. With fewer than two times the list stays empty.
    for (int j = 0; j < m - 1; ++j)
    {
        const double value = previous.getUnchecked (static_cast<int> (static_cast<float> (j) / step));

        if (asBool)
            values.addBool (value > 0.5);
        else
            values.addDouble (value);
    }

    return true;
}

void SliceSequencer::resliceValues()
{
    bool resliced = false;

    {
        // The listeners hear of the new list once, when the scope ends.
        PostponedChangeScope scope;
        scope.add (*slices);
        resliced = resliceList (false);
    }

    if (! resliced)
        slices->notifyListeners (false);
}

void SliceSequencer::parameterChanged (ParameterPtr parameter)
{
    const juce::ScopedLock sl (lock);

    if (parameter == snapTimes)
    {
        // Reslicing comes first because rebuildEvents publishes values and times together; old
        // values beside new times would not fit, and findSliceValue would find nothing.
        resliceValues();
        rebuildEvents();
    }
    else if (parameter == slices)
    {
        publishLocked();
    }
}

void SliceSequencer::publishLocked()
{
    const auto& values = *slices->getValueList();
    const auto& times = *snapTimes->getValueList();

    // Every change of the slice now playing notifies the slices parameter too: most calls find the
    // list as it was published, and that is checked without building a new one.
    if (auto latest = published->getLatest(); latest != nullptr && matches (*latest, values, times))
        return;

    published->publish (new SliceList (readDoubles (values), readDoubles (times)));
}

SliceListPtr SliceSequencer::getLatestSliceList() const
{
    const juce::ScopedLock sl (lock);
    return published->getLatest();
}

SliceSequencer::SliceValue SliceSequencer::findSliceValue (double position)
{
    SliceValue result;
    const auto* list = published->acquire();

    // The unchecked reads below rely on this fit of one more time than values.
    if (list == nullptr || list->getNumSnapTimes() != list->getNumValues() + 1 || list->getNumValues() == 0)
        return result;

    const int n = list->getNumValues();
    result = { true, list->getValue (n - 1), list->getSnapTime (n - 1) };

    // With starts 0, 0.25, 0.5 and 0.75, position 0.3 gives slice 1, while 0.25 still gives slice
    // 0 because the comparison is strict. Position 0 passes no start and keeps the last slice, set
    // above.
    for (int i = 0; i < n && position > list->getSnapTime (i); ++i)
        result = { true, list->getValue (i), list->getSnapTime (i) };

    return result;
}

void SliceSequencer::applyAt (double position, bool skipAtSliceStart)
{
    const auto found = findSliceValue (position);

    if (! found.found || (skipAtSliceStart && found.start == position))
        return;

    // The argument's type picks the overload: the comparison yields a bool and writes the target,
    // the plain double writes the slices parameter's value.
    if (boolTarget)
        setCurrentValue (found.value > 0.5);
    else
        setCurrentValue (found.value);
}

void SliceSequencer::setCurrentValue (double value)
{
    currentValue.set (value);
}

void SliceSequencer::setCurrentValue (bool value)
{
    currentFlag.set (value);
}

void SliceSequencer::setCombiner (std::unique_ptr<FloatValueCombiner> newCombiner)
{
    combiner = std::move (newCombiner);
}

// The resampler is held by reference, here and in each event made below, so it must outlive them
// all.
ResamplingSliceSequencer::ResamplingSliceSequencer (Parameter& resamplingRatio, hrbControllableAudio::AudioEventQueue& eventQueue,
                                                    SnapParameterFactory& snapFactory, SliceStartTarget& startTarget)
    : SliceSequencer (resamplingRatio, eventQueue, snapFactory), resampler (startTarget)
{
}

ResamplingSliceSequencer::~ResamplingSliceSequencer() = default;

SliceEventPtr ResamplingSliceSequencer::createSliceEvent (double time, int sliceIndex)
{
    return new ResamplerSliceEvent (time, sliceIndex, getSlicesParameter(), getPublishedList(), resampler);
}

ReverseSliceSequencer::ReverseSliceSequencer (Parameter& reverse, hrbControllableAudio::AudioEventQueue& eventQueue,
                                              SnapParameterFactory& snapFactory, Parameter& totalLengthParameter,
                                              Parameter& nextReadPositionParameter)
    : SliceSequencer (reverse, eventQueue, snapFactory), totalLength (&totalLengthParameter), nextReadPosition (&nextReadPositionParameter)
{
}

ReverseSliceSequencer::~ReverseSliceSequencer() = default;

// The result of resliceList is not needed, since the listeners are notified whether or not the
// list was rewritten. The caller holds the lock.
void ReverseSliceSequencer::resliceValues()
{
    resliceList (true);
    getSlicesParameter().notifyListeners (false);
}

SliceEventPtr ReverseSliceSequencer::createSliceEvent (double time, int sliceIndex)
{
    return new ReverseSliceEvent (time, sliceIndex, getSlicesParameter(), getPublishedList(), *totalLength, *nextReadPosition,
                                  getTargetParameter());
}

#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "player/sequencing/SliceList.h"

class SliceStartTarget;

/** Fires at the start of one slice and makes that slice's stored value the current value of its
    sequencer's slices parameter (and of a second parameter, when given). Disabled while the value
    is already current, so the queue prepares no crossfade for it, and while the slice lies beyond
    the published list. Reads the published list only; performs on the rendering thread without
    locks or allocation. The slices parameter is a double or a bool. */
class SliceEvent : public hrbControllableAudio::AbstractAudioEvent
{
public:
    static constexpr int slicePriority = 2;

    SliceEvent (double time, int sliceIndex, hrbControllableAPI::Parameter& slicesParameter, PublishedSliceList& publishedList,
                hrbControllableAPI::Parameter* secondParameter = nullptr, int priority = slicePriority);

    bool isEnabled() const override;
    void perform() override;

    /** "SliceEvent for " + the slices parameter's name + " (Priority=n)". */
    juce::String describe() override;

    int getSliceIndex() const noexcept { return sliceIndex; }

protected:
    /** The published list, adopting a pending one; null before the first publication. */
    const SliceList* readList() const noexcept { return published->acquire(); }

    /** Writes the value as the slices parameter's current value, and into the second parameter. */
    void makeCurrent (double value);

    bool isBool() const noexcept { return boolSlices; }
    double currentValue() const;

private:
    const int sliceIndex;
    const hrbControllableAPI::ParameterPtr slices;
    const PublishedSliceListPtr published;
    const bool boolSlices;
    hrbControllableLib::FloatShortcutValue sliceValue;
    hrbControllableLib::BoolShortcutValue sliceFlag;
    hrbControllableLib::FloatShortcutValue secondValue;
    hrbControllableLib::BoolShortcutValue secondFlag;
};

using SliceEventPtr = juce::ReferenceCountedObjectPtr<SliceEvent>;

/** A slice event of the resampling ratio: always enabled; tells the slice-aware resampler that a
    slice starts before it makes the slice's value current. */
class ResamplerSliceEvent final : public SliceEvent
{
public:
    ResamplerSliceEvent (double time, int sliceIndex, hrbControllableAPI::Parameter& slicesParameter, PublishedSliceList& publishedList,
                         SliceStartTarget& resampler);

    bool isEnabled() const override { return AbstractAudioEvent::isEnabled(); }
    void perform() override;

private:
    SliceStartTarget& resampler;
};

/** A slice event of "reverse" (priority 1, after the other events of its time): always enabled;
    when the direction changes, or a reversed slice follows another, it moves the read position to
    where the slice's audio lies in the sample as it now plays, then makes the slice's flag
    current in the slices parameter and in "reverse". */
class ReverseSliceEvent final : public SliceEvent
{
public:
    static constexpr int reversePriority = 1;

    ReverseSliceEvent (double time, int sliceIndex, hrbControllableAPI::Parameter& slicesParameter, PublishedSliceList& publishedList,
                       hrbControllableAPI::Parameter& totalLength, hrbControllableAPI::Parameter& nextReadPosition,
                       hrbControllableAPI::Parameter& reverse);

    bool isEnabled() const override { return AbstractAudioEvent::isEnabled(); }
    void perform() override;

private:
    hrbControllableLib::IntShortcutValue totalLength;
    hrbControllableLib::IntShortcutValue nextReadPosition;
};

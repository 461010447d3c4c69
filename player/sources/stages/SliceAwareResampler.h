#pragma once

#include "framework/api/ParameterChangeListener.h"
#include "framework/audio/AbstractAudioEvent.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/audio/Resampler.h"
#include "framework/handle/ParameterHandles.h"
#include "player/sequencing/SliceList.h"
#include "player/sequencing/SliceStartTarget.h"

#include <atomic>

class SliceSequencer;

namespace hrbControllableAudio
{
/** The resampler of a loop's chain: it plays its input faster or slower by "resamplingRatio" and
    keeps the result on the loop's slice grid according to "resamplingMode":

    | mode | name          | "resamplingLengthRatio" | at a slice start       | when the slice's audio runs out |
    |------|---------------|-------------------------|------------------------|---------------------------------|
    | 0    | "Vari-Speed"  | the ratio               | nothing                | nothing                         |
    | 1    | "Sliced"      | 1                       | re-positions the input | silence until the next slice    |
    | 2    | "Looped"      | 1                       | re-positions the input | the slice plays again           |
    | 3    | "Pitch-Speed" | the ratio               | re-positions the input | nothing                         |

    "resamplingLengthRatio" tells the loop's timeline how fast loop time runs; it is written into
    the stored value without notifying anyone. At a ratio of 1 nothing is re-positioned and the
    repeat event stays disabled. Re-positioning maps loop time to a sample of the input, reversed
    where the whole loop or the slice plays backwards, and writes the input's "nextReadPosition".
    While the input's "totalLength" is 0 (no sample) nothing is written and the blocks are silent.

    Threads: the mode and ratio listener runs on the thread that changes them; slice starts, the
    repeat event and rendering run on the rendering thread. They share the slice begin and length,
    the silenced flag and the length ratio as atomics. The reverse flags come from the reverse
    sequencer's published list, which only the rendering thread reads. Rendering allocates nothing;
    moving the repeat event re-sorts its queue under the queue's short lock. */
class SliceAwareResampler : public Resampler,
                            public hrbControllableAPI::ParameterChangeListener,
                            public CrossfadeableSource,
                            public SliceStartTarget
{
public:
    class ResamplerRepeatEvent;

    /** Over the input's "totalLength" and "nextReadPosition". */
    SliceAwareResampler (hrbControllableAPI::Parameter& totalLength, hrbControllableAPI::Parameter& nextReadPosition);
    ~SliceAwareResampler() override;

    /** The per-slice reverse flags are those published by the reverse sequencer, the loop's
        direction "globalReverse". Once, on the message thread, before rendering starts; until
        then the loop counts as having no slices. */
    void setSliceContext (SliceSequencer& reverseSequencer, hrbControllableAPI::Parameter& globalReverse);

    /** A slice of sliceCount begins at beginTime; the loop's timeline stands at currentTime.
        Moves the repeat event, re-positions the input unless the mode is 0 and ends a silence. */
    void startSlice (int sliceCount, double beginTime, double currentTime) override;

    /** Moves the input to the sample of the loop time, reversed as the slice flags say. Writes
        nothing without a sample, nor, once the slice context is set, at a ratio of 1 or when the
        input already stands there. */
    void jumpToPosition (double loopTime);

    /** Puts the repeat event at the first slice begin + k × slice length / ratio after the next
        sample; leaves it where it is in mode 0, at a ratio of 1 or while it is in no queue. */
    void scheduleRepeat();

    /** Silence while silenced or without a sample, else the resampled input. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** "resamplingMode" or "resamplingRatio" changed: sets the length ratio, ends a silence
        (unless the mode is 1) and moves the repeat event. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    ResamplerRepeatEvent& getRepeatEvent() const noexcept { return *repeatEvent; }
    double getSliceBegin() const noexcept { return sliceBegin.load (std::memory_order_relaxed); }

    hrbControllableAPI::ParameterDef& getModeParameter() const noexcept { return mode.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getLengthRatioParameter() const noexcept { return lengthRatio.getParameterDef(); }
    hrbControllableAPI::Parameter& getRatioParameter() const noexcept { return *ratioParameter; }

protected:
    /** The base's rebinding; then the repeat event joins the chain's queue. */
    void inputChanged (AudioSourceChain* owningChain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

private:
    int currentMode() const noexcept { return mode.getDirect()->load (std::memory_order_relaxed); }
    double currentRatio() const { return ratioValue.get(); }
    bool isRepeating() const { return currentMode() != 0 && currentRatio() != 1.0; }

    /** Where loop time x lies in the sample as it plays, after the slice flags. */
    double applyReverse (double x) noexcept;

    const juce::ReferenceCountedObjectPtr<ResamplerRepeatEvent> repeatEvent;
    std::atomic<double> sliceBegin { 0.0 };
    std::atomic<double> sliceLength { 1.0 };
    std::atomic<bool> silenced { false };

    hrbControllableHandle::IntParamDefHandle mode { "resamplingMode" };
    hrbControllableHandle::FloatParamDefHandle lengthRatio { "resamplingLengthRatio" };
    const hrbControllableAPI::ParameterPtr ratioParameter;
    hrbControllableLib::FloatShortcutValue ratioValue;
    hrbControllableLib::IntShortcutValue readPosition;
    hrbControllableLib::IntShortcutValue totalLength;

    PublishedSliceListPtr sliceFlags;
    hrbControllableLib::BoolShortcutValue globalReverse;
};

/** Fires where the current slice's audio runs out at the resampler's ratio (priority 3, before
    the slice events of the same instant): in mode 1 it silences the rest of the slice, in mode 2
    it plays the slice again from its start and moves on by one step; other modes do nothing.
    Enabled while the mode is not 0 and the ratio is not 1. */
class SliceAwareResampler::ResamplerRepeatEvent final : public AbstractAudioEvent
{
public:
    static constexpr int repeatPriority = 3;

    explicit ResamplerRepeatEvent (SliceAwareResampler& owner) : AbstractAudioEvent (repeatPriority), resampler (owner) {}

    bool isEnabled() const override { return resampler.isRepeating(); }
    void perform() override;

    /** "ResamplerRepeatEvent at " + time + " with sliceBeginTime=" + slice begin. */
    juce::String describe() override;

private:
    SliceAwareResampler& resampler;
};
} // namespace hrbControllableAudio

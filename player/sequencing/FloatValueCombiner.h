#pragma once

#include "framework/api/Parameter.h"
#include "framework/lib/values/GenericShortcutValue.h"

class StretchFactorProvider;

/** Joins the inputs of one sound parameter of a loop — the value of the slice now playing, the
    loop's XY-mode value and, where there is one, a fine factor — into the target value the audio
    source reads, clamped to the target's range. It listens synchronously to its inputs and
    recomputes on the thread that changed one; a result equal to the target's value writes and
    notifies nothing. Takes no lock: each write is one store through a shortcut value. */
class FloatValueCombiner : public hrbControllableAPI::ParameterChangeListener
{
public:
    /** The target parameter is the owner of the target value object. */
    FloatValueCombiner (hrbControllableAPI::ParameterValue& sliceInput, hrbControllableAPI::ParameterValue& xyInput,
                        hrbControllableAPI::ParameterValue& targetValue, hrbControllableAPI::ParameterValue* fineInput);
    ~FloatValueCombiner() override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** The combined value of the slice, XY and fine values (fine is 0 without a fine input). */
    virtual double combine (double slice, double xy, double fine) = 0;

protected:
    bool hasFineInput() const noexcept { return fineInputValue != nullptr; }

    /** The value within the target's current limits. */
    double clampToTarget (double value) const;

private:
    // The inputs' parameters are held too: a value object does not keep its owner alive.
    const hrbControllableAPI::ParameterValuePtr sliceInputValue, xyInputValue, fineInputValue;
    const hrbControllableAPI::ParameterPtr sliceParameter, xyParameter, fineParameter, target;
    hrbControllableLib::FloatShortcutValue sliceShortcut, xyShortcut, fineShortcut, targetShortcut, minimumShortcut, maximumShortcut;
};

/** Balance: slice + XY (+ fine). */
class AddingValueCombiner final : public FloatValueCombiner
{
public:
    using FloatValueCombiner::FloatValueCombiner;
    double combine (double slice, double xy, double fine) override;
};

/** Gain: slice × XY (× fine). */
class MultiplyingValueCombiner final : public FloatValueCombiner
{
public:
    using FloatValueCombiner::FloatValueCombiner;
    double combine (double slice, double xy, double fine) override;
};

/** The EQ's frequency, Q and gain: slice × XY, clamped to the target's limits as they were when the
    combiner was made. */
class FilterValueCombiner final : public FloatValueCombiner
{
public:
    FilterValueCombiner (hrbControllableAPI::ParameterValue& sliceInput, hrbControllableAPI::ParameterValue& xyInput,
                         hrbControllableAPI::ParameterValue& targetValue);
    double combine (double slice, double xy, double fine) override;

private:
    const double minimum, maximum;
};

/** What gives the loop's tempo stretch factor: the sample source ("sourceBpm" / "masterBpm" /
    "relativeBpm" when all three are above 0, else 1). Called on whichever thread changes an input of
    the resampling combiner, the rendering thread among them: lock-free and allocation-free. */
class StretchFactorProvider
{
public:
    virtual ~StretchFactorProvider() = default;
    virtual double computeStretchFactor() = 0;
};

/** The resampling ratio: slice × XY × fine; in "Pitch-Speed" mode (3) divided by the tempo stretch
    factor, so that the loop plays faster or slower with the tempo instead of being stretched. The
    mode and the three tempo parameters are heard asynchronously, on the message thread. */
class ResamplingValueCombiner final : public FloatValueCombiner
{
public:
    static constexpr int pitchSpeedMode = 3;

    ResamplingValueCombiner (hrbControllableAPI::ParameterValue& sliceInput, hrbControllableAPI::ParameterValue& xyInput,
                             hrbControllableAPI::ParameterValue& targetValue, hrbControllableAPI::ParameterValue& fineInput,
                             hrbControllableAPI::Parameter& resamplingMode, const juce::Array<hrbControllableAPI::Parameter*>& tempoParameters,
                             StretchFactorProvider& stretchFactor);
    ~ResamplingValueCombiner() override;

    double combine (double slice, double xy, double fine) override;

    /** Listens to the replacement in place of the previous tempo input (a loop rendered at a
        tempo of its own). Message thread. */
    void replaceTempoInput (hrbControllableAPI::Parameter& previous, hrbControllableAPI::Parameter& replacement);

private:
    juce::ReferenceCountedArray<hrbControllableAPI::Parameter> asyncInputs;
    hrbControllableLib::IntShortcutValue mode;
    StretchFactorProvider& stretchFactor;
};

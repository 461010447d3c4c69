/*
 * Recomputes a target value whenever one of its inputs changes. The base class binds shortcuts to
 * the inputs and to the target's limits and hears the inputs through parameterChanged, which hands
 * their values to the subclass's combine and stores the result. The subclasses supply the
 * arithmetic and choose the clamping. The resampling one also registers the same listener for its
 * mode and tempo inputs, so that their changes take the same path.
 */
#include "player/sequencing/FloatValueCombiner.h"

using namespace hrbControllableAPI;

FloatValueCombiner::FloatValueCombiner (ParameterValue& sliceInput, ParameterValue& xyInput, ParameterValue& targetValue, ParameterValue* fineInput)
    : sliceInputValue (&sliceInput),
      xyInputValue (&xyInput),
      fineInputValue (fineInput),
      sliceParameter (sliceInput.getParameter()),
      xyParameter (xyInput.getParameter()),
      fineParameter (fineInput != nullptr ? fineInput->getParameter() : nullptr),
      target (targetValue.getParameter())
{
    sliceShortcut.rebind (sliceInput);
    xyShortcut.rebind (xyInput);
    targetShortcut.rebind (targetValue);
    minimumShortcut.rebind (*target->getMinimum());
    maximumShortcut.rebind (*target->getMaximum());

    sliceParameter->addListener (this, true);
    xyParameter->addListener (this, true);

    if (fineInputValue != nullptr)
    {
        fineShortcut.rebind (*fineInputValue);
        fineParameter->addListener (this, true);
    }
}

FloatValueCombiner::~FloatValueCombiner()
{
    sliceParameter->removeListener (this, true);
    xyParameter->removeListener (this, true);

    if (fineInputValue != nullptr)
        fineParameter->removeListener (this, true);
}

void FloatValueCombiner::parameterChanged (ParameterPtr)
{
    // Which input changed does not matter: the values are all read again, so one handler also
    // serves the asynchronous inputs of ResamplingValueCombiner.
    const double value = combine (sliceShortcut.get(), xyShortcut.get(), fineInputValue != nullptr ? fineShortcut.get() : 0.0);

    // The shortcut notifies the target's listeners only when the stored value changed.
    if (value != targetShortcut.get())
        targetShortcut.set (value);
}

double FloatValueCombiner::clampToTarget (double value) const
{
    // The limits are read at each call, so a changed limit counts from the next recompute. The
    // minimum is applied last and wins should the two cross.
    return juce::jmax (minimumShortcut.get(), juce::jmin (maximumShortcut.get(), value));
}

double AddingValueCombiner::combine (double slice, double xy, double fine)
{
    return clampToTarget (slice + xy + (hasFineInput() ? fine : 0.0));
}

double MultiplyingValueCombiner::combine (double slice, double xy, double fine)
{
    // Without a fine input the neutral factor is 1, since the 0 that parameterChanged passes would
    // bring the product to 0.
    return clampToTarget (slice * xy * (hasFineInput() ? fine : 1.0));
}

FilterValueCombiner::FilterValueCombiner (ParameterValue& sliceInput, ParameterValue& xyInput, ParameterValue& targetValue)
    : FloatValueCombiner (sliceInput, xyInput, targetValue, nullptr),
      minimum (targetValue.getParameter()->getMinimum()->getAsDouble()),
      maximum (targetValue.getParameter()->getMaximum()->getAsDouble())
{
}

double FilterValueCombiner::combine (double slice, double xy, double)
{
    return juce::jmax (minimum, juce::jmin (maximum, slice * xy));
}

ResamplingValueCombiner::ResamplingValueCombiner (ParameterValue& sliceInput, ParameterValue& xyInput, ParameterValue& targetValue,
                                                  ParameterValue& fineInput, Parameter& resamplingMode,
                                                  const juce::Array<Parameter*>& tempoParameters, StretchFactorProvider& provider)
    : FloatValueCombiner (sliceInput, xyInput, targetValue, &fineInput), mode (*resamplingMode.getValue()), stretchFactor (provider)
{
    asyncInputs.add (&resamplingMode);
    for (auto* tempo : tempoParameters)
        asyncInputs.add (tempo);

    for (auto* input : asyncInputs)
        input->addListener (this, false);
}

ResamplingValueCombiner::~ResamplingValueCombiner()
{
    for (auto* input : asyncInputs)
        input->removeListener (this, false);
}

void ResamplingValueCombiner::replaceTempoInput (Parameter& previous, Parameter& replacement)
{
    if (const int position = asyncInputs.indexOf (&previous); position >= 0)
    {
        // The listener comes off first, because the set below drops the array's reference to the
        // previous parameter.
        previous.removeListener (this, false);
        asyncInputs.set (position, &replacement);
        replacement.addListener (this, false);
    }
}

double ResamplingValueCombiner::combine (double slice, double xy, double fine)
{
    double ratio = slice * xy * fine;

    // With slice 1.5, XY 1, fine 1 and a stretch factor of 1.25 the ratio becomes 1.5 / 1.25 =
    // 1.2; in the other modes it stays 1.5.
    if (mode.get() == pitchSpeedMode)
        ratio /= stretchFactor.computeStretchFactor();

    return clampToTarget (ratio);
}

/*
 * Fills the block from the input, then has the processor work on it, whole when nothing moves or
 * in sub-blocks while a ramp runs. A change reaches parameterChanged, which turns the distance to
 * the target into an increment per sample and raises ramping. The render loop then calls
 * stepShadows ahead of each sub-block, so the processor reads values already moved on. Once every
 * shadow is on target the flag drops and the rest of the block goes out in one call.
 */
#include "player/sources/stages/ParameterInterpolator.h"

#include "framework/lib/parameters/ParameterTypes.h"

#include <cmath>

namespace hrbControllableAudio
{
// shadow is a view of shadowParameter's value, so shadowParameter has to stay declared before it
// in the struct.
ParameterInterpolator::Watched::Watched (hrbControllableAPI::Parameter& parameter, int rampSamples)
    : watched (&parameter),
      target (*parameter.getValue()),
      shadowParameter (hrbControllableLib::ParameterTypes::floatType().createParameter (parameter.getName()).get()),
      shadow (*shadowParameter->getValue()),
      rampLength (juce::jmax (0, rampSamples))
{
}

// A sub-block of at least 1 sample guarantees that the render loop moves forward.
ParameterInterpolator::ParameterInterpolator (juce::AudioSource& processorToUse, CrossfadeableSource* owner, int subBlock)
    : processor (processorToUse), crossfadeOwner (owner), subBlockLength (juce::jmax (1, subBlock))
{
}

ParameterInterpolator::~ParameterInterpolator()
{
    for (auto* w : watched)
        w->watched->removeListener (this, true);
}

hrbControllableLib::FloatShortcutValue& ParameterInterpolator::addParameter (hrbControllableAPI::Parameter& parameter, int rampLength)
{
    auto* type = parameter.getType();

    if (type == nullptr || ! type->isFloat() || type->isList())
    {
        static hrbControllableLib::FloatShortcutValue unbound;
        return unbound;
    }

    auto* w = watched.add (new Watched (parameter, rampLength));
    // Starting on the target means that watching a parameter does not itself cause a ramp.
    w->shadow.set (w->target.get());
    parameter.addListener (this, true);
    return w->shadow;
}

void ParameterInterpolator::snapToTargets()
{
    for (auto* w : watched)
        w->shadow.set (w->target.get());

    // Increments may remain stored; stepShadows passes over a shadow on its target, and the next
    // change overwrites them.
    ramping.store (false, std::memory_order_relaxed);
}

void ParameterInterpolator::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    for (auto* w : watched)
    {
        // The search goes on after a match, since the same parameter can be added more than once,
        // each time with its own ramp length.
        if (w->watched != parameter)
            continue;

        ramping.store (true, std::memory_order_relaxed);
        // A ramp of length 0 keeps the increment at 0.0, which makes the next step land on the
        // target at once.
        const double increment = w->rampLength > 0 ? (w->target.get() - w->shadow.get()) / w->rampLength : 0.0;
        // From 0.0 to 0.6 over 1200 samples this is 0.0005 per sample. A change in mid-ramp starts
        // from where the shadow stands and takes the full length again.
        w->increment.store (increment, std::memory_order_relaxed);
    }
}

void ParameterInterpolator::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    processor.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void ParameterInterpolator::releaseResources()
{
    processor.releaseResources();
}

bool ParameterInterpolator::shadowsOnTarget() const
{
    for (auto* w : watched)
        if (w->target.get() != w->shadow.get())
            return false;

    return true;
}

bool ParameterInterpolator::stepShadows (int n)
{
    bool finished = true;

    for (auto* w : watched)
    {
        const double f = w->target.get();
        double g = w->shadow.get();

        if (f == g)
            continue;

        const double increment = w->increment.load (std::memory_order_relaxed);

        // The samples still to go are compared as a double, so that no quotient is ever converted
        // to int; an increment of 0.0 (no ramp, or a ramp of length 0) lands on the target.
        const double samplesToGo = increment != 0.0 ? std::nearbyint ((f - g) / increment) : 0.0;

        // With g = 0.592, f = 0.6 and an increment of 0.0005, 16 samples remain; for n = 16 that
        // is not more than n, so the shadow takes the target itself and no rounding error is left.
        // A negative quotient, from a target now behind the shadow, also lands at once.
        if (samplesToGo > n)
        {
            g += n * increment;
            finished = false;
        }
        else
        {
            g = f;
            w->increment.store (0.0, std::memory_order_relaxed);
        }

        w->shadow.set (g);
    }

    return finished;
}

void ParameterInterpolator::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The input renders the whole block in one call, so the sub-block length affects only the
    // processor.
    if (auto* source = input.load (std::memory_order_relaxed))
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    const bool memorizing = crossfadeOwner != nullptr && crossfadeOwner->isMemorizing();

    if (! ramping.load (std::memory_order_relaxed) || memorizing)
    {
        processor.getNextAudioBlock (info);
        return;
    }

    int remaining = info.numSamples;
    int position = info.startSample;

    // A block of 100 samples with sub-blocks of 64 is stepped by 64 and then 36, so the ramp
    // advances by exactly the samples rendered.
    while (remaining > 0)
    {
        const int n = juce::jmin (remaining, subBlockLength);
        const bool finished = stepShadows (n);

        processor.getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, position, n));
        position += n;
        remaining -= n;

        if (finished)
        {
            ramping.store (false, std::memory_order_seq_cst);

            // A change that arrived after the targets were read set ramping before it was cleared
            // here; that ramp must not be lost.
            if (! shadowsOnTarget())
                ramping.store (true, std::memory_order_seq_cst);

            break;
        }
    }

    // Reached with samples left only after the break above, when the shadows have stopped moving.
    if (remaining > 0)
        processor.getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, position, remaining));
}
} // namespace hrbControllableAudio

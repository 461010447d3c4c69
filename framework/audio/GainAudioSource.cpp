/*
 * Multiplies an audio region in place by a gain that moves linearly towards its target, then
 * optionally watches the result for peaks. A block reads the target from parameter storage,
 * settles the ramp length, lets applyGain write the samples and passes the same region to
 * checkClipping. The last target, the ramp length and the release countdown carry over from block
 * to block.
 */
#include "framework/audio/GainAudioSource.h"

#include "framework/audio/GainDbValueConverter.h"
#include "framework/lib/converters/LogarithmicValueModifier.h"

#include <cmath>

namespace hrbControllableAudio
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

GainAudioSource::GainAudioSource()
    : detectClipping (*ParameterTypes::boolType().createParameter ("detectClipping")),
      clipping (*ParameterTypes::boolType().createParameter ("clipping"))
{
    gain.defaultValue.set (1.0);
    gain.minimum.set (0.0);
    gain.maximum.set (2.0);
    addParameter (&gain.getParameterDef());

    gainDb = gain.getParameter().createForwardingCopy ("gainDb", nullptr);
    gainDb->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    gainDb->setValueConverter (new GainDbValueConverter());

    // The decibel view has limits of its own; the forwarded ones of "gain" stay untouched.
    for (auto* limit : { gainDb->getMinimum(), gainDb->getMaximum() })
        limit->replaceWith (ParameterTypes::floatType().createValue (gainDb.get(), limit->getRole()).get());

    // By the usual 20 · log10 rule, 6 dB is a factor of about 1.995, just inside the linear
    // maximum of 2.0, and -80 dB is 0.0001.
    gainDb->getMinimum()->setFromDouble (-80.0);
    gainDb->getMaximum()->setFromDouble (6.0);
    addParameter (gainDb.get(), true);

    gainRamp.defaultValue.set (50);
    gainRamp.minimum.set (0);
    gainRamp.maximum.set (7000);
    addParameter (&gainRamp.getParameterDef(), true);

    addParameter (&detectClipping.getParameterDef(), true);
    addParameter (&clipping.getParameterDef(), true);
    clippingShortcut.rebind (*clipping.getParameter().getValue());

    clipReleaseSamples.defaultValue.set (44100);
    clipReleaseSamples.minimum.set (0);
    clipReleaseSamples.maximum.set (2646000);
    addParameter (&clipReleaseSamples.getParameterDef(), true);
}

GainAudioSource::~GainAudioSource() = default;

void GainAudioSource::restoreState()
{
    resetPending = true;
}

void GainAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const double target = gain.getDirect()->load (std::memory_order_relaxed);

    // The ramp length is latched when the target moves, so a new gainRamp alone waits for the next
    // gain change.
    if (target != lastTarget || std::isnan (target) || std::isnan (lastTarget))
    {
        lastTarget = target;
        rampInEffect = gainRamp.getDirect()->load (std::memory_order_relaxed);
    }

    // This follows the target check so that a pending reset overrides a ramp length latched just
    // above.
    if (resetPending.exchange (false))
        rampInEffect = 0;

    applyGain (info, target);

    // A memorizing pass is an extra rendering, so counting its samples would shorten the clipping
    // release.
    if (! isMemorizing() && detectClipping.getDirect()->load (std::memory_order_relaxed))
        checkClipping (info);
}

void GainAudioSource::applyGain (const juce::AudioSourceChannelInfo& info, double target)
{
    auto& buffer = *info.buffer;
    const int channels = buffer.getNumChannels();
    const int length = rampInEffect;
    const int n = info.numSamples;
    const int start = info.startSample;

    if (length <= 0 || isMemorizing())
    {
        const double flat = length <= 0 ? target : lastTarget;

        for (int channel = 0; channel < channels; ++channel)
            buffer.applyGain (channel, start, n, static_cast<float> (flat));

        return;
    }

    const int rampSamples = juce::jmin (n, length);
    // For 20 samples of a 50-sample ramp from 1.0 to 0.0, the block ends at 1.0 + 0.4 · (-1.0) =
    // 0.6. A ramp that fits in the block takes the target itself, free of rounding error.
    const double end = rampSamples == length ? target : appliedGain + (static_cast<double> (rampSamples) / length) * (target - appliedGain);

    for (int channel = 0; channel < channels; ++channel)
    {
        buffer.applyGainRamp (channel, start, rampSamples, static_cast<float> (appliedGain), static_cast<float> (end));

        if (rampSamples < n)
            buffer.applyGain (channel, start + rampSamples, n - rampSamples, static_cast<float> (end));
    }

    appliedGain = end;
}

void GainAudioSource::checkClipping (const juce::AudioSourceChannelInfo& info)
{
    float peak = 0.0f;

    for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
    {
        const auto range = info.buffer->findMinMax (channel, info.startSample, info.numSamples);
        // Negating the minimum makes this an absolute peak: a range of -1.2 to 0.8 gives 1.2.
        peak = juce::jmax (peak, -range.getStart(), range.getEnd());
    }

    if (peak > 1.0f && ! clippingShortcut.get())
    {
        clipReleaseCountdown = clipReleaseSamples.getDirect()->load (std::memory_order_relaxed);
        clippingShortcut.set (true);
        return;
    }

    if (clipReleaseCountdown > 0)
    {
        // The block that raised the flag returned before this point, so with 44100 release samples
        // and blocks of 512 the flag falls in the 87th block after it.
        clipReleaseCountdown -= info.numSamples;

        if (clipReleaseCountdown <= 0)
        {
            clipReleaseCountdown = 0;
            clippingShortcut.set (false);
        }
    }
}
} // namespace hrbControllableAudio

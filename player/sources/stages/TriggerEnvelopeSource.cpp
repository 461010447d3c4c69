/*
 * Turns trigger changes into fades on the loop's audio. The trigger listener copies the length in
 * force and marks a running release in releaseStart, where -1 means none; each block then derives
 * its gain from these and the loop's sample count. An attack step writes both currentGain and
 * releaseGain, a release step only currentGain, so releaseGain stays the level the fade-out
 * started from.
 */
#include "player/sources/stages/TriggerEnvelopeSource.h"

#include "player/sources/stages/TriggerEnvelopeHost.h"

namespace hrbControllableAudio
{
namespace
{
void declareLength (hrbControllableLib::BasicControllable& owner, hrbControllableHandle::IntParamDefHandle& length, int defaultLength)
{
    length.minimum.set (0);
    length.maximum.set (TriggerEnvelopeSource::maximumLength);
    length.defaultValue.set (defaultLength);
    owner.addParameter (&length.getParameterDef());
}

void applyRamp (const juce::AudioSourceChannelInfo& info, int offset, int count, float from, float to)
{
    for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
        info.buffer->applyGainRamp (channel, info.startSample + offset, count, from, to);
}

void clearFrom (const juce::AudioSourceChannelInfo& info, int offset, int count)
{
    if (count > 0)
        info.buffer->clear (info.startSample + offset, count);
}
} // namespace

TriggerEnvelopeSource::TriggerEnvelopeSource (hrbControllableAPI::Parameter& triggerParameter, hrbControllableAPI::Parameter& playingParameter,
                                              AbstractAudioEvent& endOfLoopEvent, TriggerEnvelopeHost& owner)
    : playing (&playingParameter),
      trigger (&triggerParameter),
      playingView (*playingParameter.getValue()),
      triggerView (*triggerParameter.getValue()),
      endOfLoop (endOfLoopEvent),
      loop (owner)
{
    declareLength (*this, attack, defaultAttack);
    declareLength (*this, release, defaultRelease);
    tailBuffer.clear();
    trigger->addListener (this, true);
}

TriggerEnvelopeSource::~TriggerEnvelopeSource()
{
    trigger->removeListener (this, true);
}

void TriggerEnvelopeSource::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() != trigger.get())
        return;

    if (triggerView.get())
        startSound();
    else
        startRelease();
}

void TriggerEnvelopeSource::startSound()
{
    attackLength = attack.getDirect()->load (std::memory_order_relaxed);

    // The tail has to be made before the count is reset and the end-of-loop event runs, because it
    // takes the old sound's next samples, at the old release's length and gain.
    if (releaseStart >= 0)
        makeTail();
    else
        pendingTail.exchange (0);

    // The sound starts from silence, faded in by the attack (and over the old sound's tail): the
    // events at the start make no crossfade of their own.
    loop.skipChainCrossfade();

    loop.resetSamplesPlayed();
    endOfLoop.run (nullptr);
    releaseStart = -1;
    loop.setReleasePending (false);

    // Without the answer "at once" the loop waits for applyPendingTrigger.
    if (loop.registerTrigger (true))
        playingView.set (true);

    loop.setEnvelopeTriggerState (1, 1.0f);
}

void TriggerEnvelopeSource::startRelease()
{
    releaseLength = release.getDirect()->load (std::memory_order_relaxed);
    loop.registerTrigger (false);
    loop.setReleasePending (true);
    // The fade is measured from this count and from releaseGain, so a trigger that goes off
    // halfway through an attack fades out from about 0.5, not from 1.
    releaseStart = loop.getSamplesPlayedInLoop();
    loop.setEnvelopeTriggerState (0, 1.0f);
}

void TriggerEnvelopeSource::makeTail()
{
    const int n = juce::jmin (releaseLength, tailCapacity);

    if (n <= 0)
    {
        pendingTail.exchange (0);
        return;
    }

    // The next n samples of the fading sound, taken from the stages above.
    const juce::AudioSourceChannelInfo tail (&tailBuffer, 0, n);
    renderInput (tail);

    for (int channel = 0; channel < tailChannels; ++channel)
        tailBuffer.applyGainRamp (channel, 0, n, currentGain, 0.0f);

    // tailLength stays fixed while pendingTail counts down; their difference is mixTail's read
    // position, so tailLength has to be in place before the exchange.
    tailLength = n;
    pendingTail.exchange (n);
}

void TriggerEnvelopeSource::applyPendingTrigger()
{
    if (triggerView.get() && ! playingView.get())
    {
        loop.resyncForStart();
        playingView.set (true);
    }
}

void TriggerEnvelopeSource::renderInput (const juce::AudioSourceChannelInfo& info)
{
    auto* upstream = getInput();

    if (auto* source = upstream != nullptr ? upstream->getAudioSource() : nullptr)
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();
}

// With a length of 16, position 4 gives 0.25; the limits turn positions before the start into 0
// and those past the attack into 1.
float TriggerEnvelopeSource::attackGainAt (int position) const noexcept
{
    if (attackLength <= 0)
        return 1.0f;

    return juce::jlimit (0.0f, 1.0f, static_cast<float> (position) / static_cast<float> (attackLength));
}

void TriggerEnvelopeSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! playingView.get())
    {
        info.clearActiveBufferRegion();
        return;
    }

    // Read before the input is rendered, so that it belongs to the block's first sample even if
    // rendering moves the count.
    const int position = loop.getSamplesPlayedInLoop();
    renderInput (info);

    const bool releasing = releaseStart >= 0 && ! triggerView.get();
    const bool inAttack = attackLength > 0 && position < attackLength;

    if (isMemorizing())
    {
        // A crossfade pass: one gain for the whole block, and no state moves.
        if (releasing)
            info.buffer->applyGain (info.startSample, info.numSamples, currentGain);
        else if (inAttack)
            info.buffer->applyGain (info.startSample, info.numSamples, attackGainAt (position));

        return;
    }

    // A release that begins during the attack takes precedence. With an attack of 0 no ramp sets
    // the gains, so they go to unity here for a later release to start from.
    if (releasing)
        renderRelease (info, position);
    else if (inAttack)
        renderAttack (info, position);
    else if (attackLength <= 0)
        currentGain = releaseGain = 1.0f;

    mixTail (info);
}

void TriggerEnvelopeSource::renderAttack (const juce::AudioSourceChannelInfo& info, int position)
{
    const int n = info.numSamples;
    // For position -10, 64 samples and an attack of 16, 10 samples are cleared, from is 0, 16
    // samples ramp from 0 to 1 and the last 38 pass at unity. A block wholly before the start gets
    // a count of 0.
    const int silent = juce::jlimit (0, n, -position);
    const int from = position + silent;
    const int count = juce::jmin (attackLength - from, n - silent);

    clearFrom (info, 0, silent);

    if (count > 0)
        applyRamp (info, silent, count, attackGainAt (from), attackGainAt (from + count));

    currentGain = releaseGain = attackGainAt (from + juce::jmax (0, count));
}

void TriggerEnvelopeSource::renderRelease (const juce::AudioSourceChannelInfo& info, int position)
{
    // A release of 220 in blocks of 128, from releaseGain 1: the first block ramps to about 0.42;
    // the second ramps 92 samples to 0, clears the other 36 and, since 128 + 128 reaches 220, ends
    // the playing.
    const int n = info.numSamples;
    const int length = releaseLength;
    const int elapsed = position - releaseStart;
    const int count = juce::jmin (length - elapsed, n);

    if (elapsed >= 0 && count > 0)
    {
        // count > 0 and elapsed ≥ 0 imply length > 0.
        const auto gainAfter = [&] (int samples) { return (1.0f - static_cast<float> (samples) / static_cast<float> (length)) * releaseGain; };
        const float endGain = gainAfter (elapsed + count);
        applyRamp (info, 0, count, gainAfter (elapsed), endGain);
        clearFrom (info, count, n - count);
        currentGain = endGain;
    }
    else if (length == 0)
    {
        info.clearActiveBufferRegion();
    }

    if (elapsed + n >= length)
    {
        playingView.set (false);
        endOfLoop.run (nullptr);
        loop.resetSamplesPlayed();
        // Back at -1, the next trigger finds no fading sound and makes no tail.
        releaseStart = -1;
        currentGain = 0.0f;
    }
}

void TriggerEnvelopeSource::mixTail (const juce::AudioSourceChannelInfo& info)
{
    const int waiting = pendingTail.load();

    if (waiting <= 0)
        return;

    // The tail carries its own fade and is added after the envelope, so the new attack does not
    // scale it. A tail of 220 in blocks of 128 is read from 0, then from 220 - 92 = 128.
    const int count = juce::jmin (info.numSamples, waiting);
    const int channels = juce::jmin (info.buffer->getNumChannels(), tailChannels);

    for (int channel = 0; channel < channels; ++channel)
        info.buffer->addFrom (channel, info.startSample, tailBuffer, channel, tailLength - waiting, count);

    pendingTail.exchange (waiting - count);
}
} // namespace hrbControllableAudio

#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <atomic>

class TriggerEnvelopeHost;

namespace hrbControllableAudio
{
/** The last stage of a loop's chain: turns the loop's "trigger" into sound. It passes audio only
    while the loop's "playing" is on, fades it in over "envelopeAttack" samples after the trigger
    goes on and out over "envelopeRelease" samples after it goes off (both 0 … 264600, 16 and 220
    by default, saved), switches "playing" on (at once, or at the next synchronisation point) and
    off (when the release has ended). A loop triggered again while it fades out gets a faded tail
    of at most 256 samples of the old sound mixed over its new start. The clock is the loop's
    count of samples played since its start.

    Every start tells the loop's chain to make no crossfade for the events at the start: the
    attack (and the tail) is the start's only fade.

    An attack of 0 passes the sound at unity from the first sample; a release of 0 silences the
    first block after the trigger went off and ends "playing" in it, and a re-trigger then makes
    no tail. Samples before the start (a count below 0 after a pre-roll) are silent.

    While the chain renders a crossfade pass (the memorizing flag), a block is scaled by the gain
    of the moment as a whole and nothing of the envelope's state changes.

    Threads: the trigger listener runs synchronously on the thread that switches the trigger, and
    rendering runs on the rendering thread; in the player both are the audio thread. The tail is
    written before its length is published through an atomic exchange. Lengths, gains and the
    release start are words of that thread. Nothing here allocates after construction, which
    makes the tail buffer. */
class TriggerEnvelopeSource final : public ChainableAudioSourceProvider,
                                    public juce::AudioSource,
                                    public hrbControllableLib::BasicControllable,
                                    public hrbControllableAPI::ParameterChangeListener,
                                    public CrossfadeableSource
{
public:
    static constexpr int tailCapacity = 256;
    static constexpr int tailChannels = 2;
    static constexpr int defaultAttack = 16;
    static constexpr int defaultRelease = 220;
    static constexpr int maximumLength = 264600; // 6 s at 44100 Hz

    /** Listens to the loop's "trigger" and switches its "playing"; the end-of-loop event returns
        the loop to its begin when it starts and when its release ends. Allocates. */
    TriggerEnvelopeSource (hrbControllableAPI::Parameter& trigger, hrbControllableAPI::Parameter& playing, AbstractAudioEvent& endOfLoop,
                           TriggerEnvelopeHost& loop);
    ~TriggerEnvelopeSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Renders the input and applies the envelope. Never allocates. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Reacts to the loop's "trigger": the start (tail, restart, "playing" on) or the release. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** At a synchronisation point: a loop whose trigger is on but which does not play yet is
        re-synchronised and starts. */
    void applyPendingTrigger();

    /** The count of played samples at which the release began; the loop hands it over from its
        own rendering. */
    void setReleaseStart (int samplesPlayed) noexcept { releaseStart = samplesPlayed; }

    hrbControllableAPI::ParameterDef& getAttackParameter() const noexcept { return attack.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getReleaseParameter() const noexcept { return release.getParameterDef(); }

    /** The gain reached by the last attack or release step. */
    float getCurrentGain() const noexcept { return currentGain; }

protected:
    /** The input is pulled at every block. */
    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

private:
    void renderInput (const juce::AudioSourceChannelInfo& info);
    void startSound();
    void startRelease();
    void makeTail();
    void renderAttack (const juce::AudioSourceChannelInfo& info, int position);
    void renderRelease (const juce::AudioSourceChannelInfo& info, int position);
    void mixTail (const juce::AudioSourceChannelInfo& info);
    float attackGainAt (int position) const noexcept;

    hrbControllableHandle::IntParamDefHandle attack { "envelopeAttack" };
    hrbControllableHandle::IntParamDefHandle release { "envelopeRelease" };

    int attackLength = defaultAttack;
    int releaseLength = defaultRelease;
    int tailLength = 0;
    std::atomic<int> pendingTail { 0 };
    juce::AudioBuffer<float> tailBuffer { tailChannels, tailCapacity };
    float currentGain = 0.0f;
    float releaseGain = 0.0f;
    int releaseStart = -1;

    const hrbControllableAPI::ParameterPtr playing, trigger;
    hrbControllableLib::BoolShortcutValue playingView, triggerView;
    AbstractAudioEvent& endOfLoop;
    TriggerEnvelopeHost& loop;
};
} // namespace hrbControllableAudio

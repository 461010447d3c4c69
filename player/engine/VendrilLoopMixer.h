#pragma once

#include "framework/audio/AudioSourceProvider.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "player/prelisten/PrelistenMasterClock.h"

class VendrilEngine;

/** The root of the master chain: in every block each active loop of the engine renders into a
    stereo scratch, which is added to the loop's output bus (bus b on channels 2b and 2b + 1);
    then the engine's prelisten chain renders into it, re-aligned with the master first when it
    asks for that, and is added at the setting "prelistenLevel" to the bus of the setting
    "prelistenOutputBus". Separate buses are used only while the engine has multiple outputs
    active; otherwise, and for a bus that the engine or the output does not have, everything lands
    on bus 0.

    The scratch is sized in prepareToPlay for the largest block the chain asks for; a larger block
    is rendered in pieces of that size. Rendering runs on the audio thread, allocates nothing and
    takes no lock of its own. */
class VendrilLoopMixer final : public hrbControllableAudio::AudioSourceProvider,
                               public juce::AudioSource,
                               private PrelistenMasterClock
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilLoopMixer>;

    /** The master stretcher pulls at most this many samples for one limited piece of 128 output
        samples (128 / its smallest stretch factor, 0.25). */
    static constexpr int largestStretcherPull = 512;

    /** The engine is not counted; it owns the mixer and outlives it. */
    explicit VendrilLoopMixer (VendrilEngine& engine);

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return false; }

    /** The tempo the prelisten follows: the engine passes "masterBpm". Message thread, before
        rendering. */
    void bindMasterTempo (hrbControllableAPI::Parameter& masterBpm);

    /** Sizes the scratch and prepares every loop, from the last to the first, then the
        prelisten. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The output channel of scratch channel i (0 or 1) for the bus: i + 2 × bus when multiple
        outputs are active and the bus is one of busCount whose channels the output has, else i. */
    static int busChannel (int i, int bus, bool multipleOutputs, int busCount, int numOutputChannels) noexcept;

private:
    void renderPiece (juce::AudioBuffer<float>& output, int start, int numSamples);
    void addScratch (juce::AudioBuffer<float>& output, int start, int numSamples, int bus, float gain);

    double getMasterTempo() const noexcept override { return masterTempo.get(); }

    /** Where the master stood at the start of the block being rendered. */
    double getMasterPositionInBeats() const noexcept override { return masterPosition; }

    /** The first synced loop's position in beats while the master tempo is known; else 0. */
    double firstSyncedLoopPosition() const;

    VendrilEngine& engine;
    juce::AudioBuffer<float> scratch;
    int scratchCapacity = 0;
    double masterPosition = 0.0; // audio thread only
    hrbControllableLib::FloatShortcutValue masterTempo, prelistenLevel;
    hrbControllableLib::IntShortcutValue prelistenBus;
};

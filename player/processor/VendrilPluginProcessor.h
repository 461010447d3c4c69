#pragma once

#include "framework/lib/values/GenericShortcutValue.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "framework/toolbox/processor/AutomatedAudioProcessor.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "player/processor/EditorFactory.h"

#include <array>
#include <atomic>
#include <memory>

/** The object every host format creates for one plug-in instance: where the host's audio blocks,
    MIDI, transport, tempo, automation and state blobs meet the player.

    It owns one player instance and publishes nine host parameters per key slot (index 9 × slot +
    column: Begin, Length, Volume, Pan, Cutoff, Resonance, Reverse, Resampling, Finetuning). Each
    block follows the host's transport and tempo, then renders the engine up to each MIDI event
    and lets note n switch slot n − 36. The state blob is the engine's parameter tree under the
    prefix "engine".

    The transport and the tempo are the last ones the host told: some hosts give a position only
    in the blocks where it changes (JUCE's LV2 client fills its play head only when the host sends
    one), and every block in between, including the first after a restored state, follows that
    position, so that a restored tempo never stands against a host tempo already known. Until the
    play head has given a position, and without a play head (the Standalone), the transport counts
    as rolling and the player keeps its own tempo.

    While the transport rolls, a key's loop plays only the sample rendered for the tempo that
    stands: a key the host holds (note on, no note off yet) whose loop a tempo change stopped (the
    loops stop to render anew at the new tempo), and a key whose note comes while its loop's
    rendering for the tempo is still to come (the host's tempo changed just before), start once
    that rendering is in place, at the next bar of the host counted from the note on, so that they
    play on the host's grid from there. Started earlier, the loop would play the sample of another
    tempo until the new one replaced it at a snap time, keeping its fraction of the loop: off the
    grid for good. The processor counts the host's beats itself, from the quarter-note position
    where the host gives one and from the tempo in the blocks in between (Ardour's LV2 positions
    carry no beat). When the host renders offline (an export, isNonRealtime) the block waits for
    that rendering instead, up to offlineRenderingWaitMilliseconds once per wait, so that an
    export faster than real time does not leave the key silent for bars; the key then starts at
    once (its note) or at the bar the block reaches (a held key). */
class VendrilPluginProcessor : public hrbControllableToolbox::AutomatedAudioProcessor
{
public:
    /** The lowest MIDI note that drives a key slot: note n drives slot n - firstSlotNote. */
    static constexpr int firstSlotNote = 36;
    static constexpr int numSlots = VendrilEngine::numLoops;
    static constexpr int parametersPerSlot = 9;

    /** Master and output tempo closer than this count as one: a host tempo change then re-syncs
        the loops before the output tempo follows. */
    static constexpr double sameTempoTolerance = 0.01;

    /** How long an offline block waits for a key's rendering for the tempo: a settled change
        (about 0.35 s) and a long rendering. */
    static constexpr int offlineRenderingWaitMilliseconds = 3000;

    /** Null factories: no editor, the plain GUI holder. */
    explicit VendrilPluginProcessor (std::unique_ptr<EditorFactory> editorFactory = nullptr,
                                     const VendrilPlayerInstance::GuiHolderFactory& guiHolderFactory = nullptr);
    ~VendrilPluginProcessor() override;

    static BusesProperties makeBusesProperties();

    /** Path pattern and name pattern of host parameter column j; "$" stands for the slot's index
        in the path and for its name ("C1" … "B6") in the name. */
    struct HostParameterColumn
    {
        const char* pathPattern;
        const char* namePattern;
    };
    static const std::array<HostParameterColumn, parametersPerSlot>& getHostParameterColumns();

    /** Processors alive in this process. */
    static int getNumLiveProcessors() noexcept { return liveProcessors.load(); }

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    /** Asks the next block to switch every trigger off; hosts may call it on any thread. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Queues every prepared sample for the render cache first, so that a restore finds it there. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores what the blob holds; the flag below becomes true also when it holds nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool wasStateRestored() const noexcept { return stateRestored.load(); }

    VendrilPlayerInstance& getPlayerInstance() const noexcept { return *instance; }
    VendrilEngine& getEngine() const noexcept { return instance->getEngine(); }

    /** A serializer of the engine's tree under the prefix "engine", as the state blob holds it. */
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::XmlStateSerializer> makeStateSerializer() const;

private:
    void rememberHostPosition (const juce::AudioPlayHead::PositionInfo& position);
    void followTransport (bool playing);
    void followTempo (double bpm);
    void switchEveryTriggerOff();
    void handleMidiEvent (const juce::MidiMessage& message, int samplePosition);
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void renderRestartingHeldKeys (juce::AudioBuffer<float>& buffer, int startSample, int endSample);
    void markHeldKeysStoppedByTheTempo (const std::array<bool, VendrilEngine::numLoops>& soundingBefore);
    void scheduleRestartsOfRenderedKeys();
    bool isRenderedForTheTempo (int slot) const noexcept;
    bool waitForRenderingWhenOffline (int slot);
    void takeArmedRendering (int slot);
    double beatsPerSample() const noexcept;

    static std::atomic<int> liveProcessors;

    // Held for the processor's whole life, so that one settings object serves every processor of
    // the process while any lives.
    const VendrilSettings::Ptr settings { VendrilSettings::getInstance() };
    std::unique_ptr<EditorFactory> editorFactory;
    VendrilPlayerInstance::Ptr instance;
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector;
    hrbControllableLib::FloatShortcutValue outputBpm, masterBpm;
    hrbControllableLib::BoolShortcutValue triggerPlayMode, triggerPlayModeAvailable;
    bool hostWasPlaying = false;
    // What the host's play head told last; read and written on the audio thread only. Rolling
    // and no tempo (0) until it tells otherwise.
    bool hostPlaying = true;
    double hostBpm = 0.0;
    // The host's beat (quarter note) position at the start of the current block, its beats per
    // bar, and the host's sample rate; audio thread only.
    double blockStartBeat = 0.0;
    double hostBeatsPerBar = 4.0;
    double hostSampleRate = 44100.0;
    // Per key slot, audio thread only: whether the host holds its note, the beat of the note on,
    // its velocity, whether it waits for its loop's rendering for the tempo (and whether an offline
    // block has waited for it already), and the beat at which it starts (negative: none yet).
    std::array<bool, VendrilEngine::numLoops> heldKeys {};
    std::array<double, VendrilEngine::numLoops> heldSinceBeat {};
    std::array<float, VendrilEngine::numLoops> heldVelocity {};
    std::array<bool, VendrilEngine::numLoops> awaitingRendering {};
    std::array<bool, VendrilEngine::numLoops> waitedOffline {};
    std::array<double, VendrilEngine::numLoops> restartAtBeat {};
    std::array<hrbControllableLib::BoolShortcutValue, VendrilEngine::numLoops> triggerViews;
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> stateRestored { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilPluginProcessor)
};

#pragma once

#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/logging/CategoryLogger.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "player/sources/stretch/HeldInputLedger.h"
#include "player/sources/stretch/StretchEngineFactory.h"

#include <atomic>
#include <memory>

namespace hrbControllableAudio
{
/** A chain stage that time-stretches, pitch-shifts and formant-shifts its input through one
    Kelvane engine of the mode that "kelvaneProcMode" names, and counts in "kelvaneReadAhead" how
    many input samples it has pulled beyond the output it gave (see HeldInputLedger).

    Parameters: "pitchFactor" (0.125 … 8) with its views "pitchSemitones" and "pitchCents";
    "stretchFactor" (output duration / input duration, 0.25 … 4) with its view "stretchLinear"
    (log10 of 1 / stretch); "formantFactor" (0.25 … 4; the engine gets its inverse);
    "kelvaneProcMode" (one of modeNames); "kelvaneReadAhead".

    Threads. The engine and its input buffer are one rig, built, rebuilt and destroyed only off
    the audio thread: by prepareToPlay and releaseResources on the thread that prepares the chain,
    and by the listener of "kelvaneProcMode" on the message thread. A new rig is built outside the
    source's lock and exchanged under it (the exchange alone holds it, so it falls between two
    blocks); the old one is destroyed after the lock is left. The builders never read the text of
    "kelvaneProcMode": a synchronous listener turns every write into the index of its choice on
    the writing thread and publishes it as one atomic word, so a preparation on the preparation
    thread gets the mode before or after a change, never one half-way through it.
    getNextAudioBlock holds the lock for the block and never allocates, creates or destroys; reset,
    memorizeState and restoreState take it too. The factors are read from their stored values
    without a lock and reach the engine in the next block.

    Blocks. A block is rendered as consecutive pieces of at most engineBlockSize samples, each with
    its own output block size, input pull and process call, so no engine is ever asked for more
    than it was made for. A piece whose need the engine refuses (a negative result, a status
    code, or more than the input buffer holds) is silent and counted, and never reaches process.
    Without an engine (the factory refused it) the input passes through unchanged. */
class KelvaneAudioSource : public ChainableAudioSourceProvider,
                           public juce::AudioSource,
                           public hrbControllableLib::BasicControllable,
                           public CrossfadeableSource,
                           private hrbControllableAPI::ParameterChangeListener
{
public:
    /** The largest output block an engine is made for and asked for. */
    static constexpr int engineBlockSize = 128;
    static constexpr int numChannels = 2;

    /** Factors closer to 1 than this count as neutral for the bypass. */
    static constexpr double neutralTolerance = 0.001;

    static constexpr double minPitch = 0.125, maxPitch = 8.0;
    static constexpr double minStretch = 0.25, maxStretch = 4.0;
    static constexpr double minFormant = 0.25, maxFormant = 4.0;

    /** The choices of "kelvaneProcMode" and the engine mode each selects. */
    static constexpr int numModes = 5;
    static constexpr const char* modeNames[numModes] = { "Pro V3", "Efficient V3", "Pro", "Efficient", "Transient" };
    static constexpr int modeTable[numModes] = { 10, 11, 0, 2, 1 };

    /** A source without an engine; "kelvaneProcMode" is "Pro". The engines come from the factory,
        which must outlive the source. Message thread. */
    explicit KelvaneAudioSource (bool bypassWhenNeutral, StretchEngineFactory& factory);

    /** As above, with the program's engine factory. */
    explicit KelvaneAudioSource (bool bypassWhenNeutral);

    ~KelvaneAudioSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    /** Remembers the rate. An engine of the chosen mode at this rate is only reset; otherwise a new
        engine and input buffer are built (allocates) and put in place. The hint is not used: blocks
        are cut to engineBlockSize anyway. Never on the audio thread. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Destroys the engine and frees the input buffer; a later mode change is only recorded until
        the next prepareToPlay. Never on the audio thread. */
    void releaseResources() override;

    /** Renders one block; see the class comment. Never allocates. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Resets the engine, "kelvaneReadAhead" becomes 0, and the factors are sent again with the
        next block. Takes the lock; allocates nothing. */
    void reset();

    /** The input buffer's capacity in frames; before the first preparation, that of a temporary
        engine of the current mode's family (Pro family: mode 0, V3 family: mode 10) made at
        44100 Hz on the calling thread, or 0 when it cannot be made. Never on the audio thread. */
    int probeFramesNeeded();

    void setBypassWhenNeutral (bool shouldBypass) noexcept { bypassWhenNeutral.store (shouldBypass); }

    /** While set, the engine is fed silence instead of the input (it drains what it holds, also
        at factors that would bypass it) and "kelvaneReadAhead" stays as it is. */
    void setFeedSilence (bool shouldFeedSilence) noexcept { feedSilence.store (shouldFeedSilence); }

    /** Whether the stored factors are all neutral, so that a block rendered now with bypass-when-
        neutral set, and not fed silence, passes the input through. Any thread. */
    bool hasNeutralFactors() const noexcept;

    /** Whether an engine is in place: false before preparation and after a refused build. */
    bool hasEngine() const;

    /** Pieces rendered silent because the engine refused their size or needed more input than the
        buffer holds; expected to stay 0. */
    int getRefusedPieceCount() const noexcept { return refusedPieces.load(); }

    /** Remembers the chain root's read position less the read-ahead, rounded. */
    void memorizeState() override;

    /** Resets the engine and moves the chain root back to the remembered position (0 when it is
        negative). */
    void restoreState() override;

    hrbControllableAPI::ParameterDef& getStretchFactorParameter() const noexcept { return stretchFactor.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getPitchFactorParameter() const noexcept { return pitchFactor.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getPitchSemitonesParameter() const noexcept { return *pitchSemitones; }
    hrbControllableAPI::ParameterDef& getFormantFactorParameter() const noexcept { return formantFactor.getParameterDef(); }

protected:
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

private:
    class Rig;

    /** Publishes the choice of every write of "kelvaneProcMode" on the writing thread. */
    class ChoiceTracker final : public hrbControllableAPI::ParameterChangeListener
    {
    public:
        explicit ChoiceTracker (KelvaneAudioSource& owner) noexcept : source (owner) {}
        void parameterChanged (hrbControllableAPI::ParameterPtr) override { source.trackChoice(); }

    private:
        KelvaneAudioSource& source;
    };

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** Publishes the index of the text of "kelvaneProcMode" among modeNames; a text that is none
        of them is logged and leaves the published choice as it was. */
    void trackChoice();

    /** The mode of the published choice. Any thread. */
    int chosenMode() const noexcept;

    /** Builds an engine of the mode at the prepared rate with its input buffer and puts it in
        place; a refused engine leaves none (logged). Called with buildLock held. */
    void rebuild (int mode);

    std::unique_ptr<Rig> buildRig (int mode, double rate) const;
    static int inputCapacityOf (StretchEngine& engine);

    void sendFactors (double stretch, double pitch, double inverseFormant);
    void renderPiece (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info, int offset, int count, double stretch, bool silence);
    void forgetFactors();
    juce::PositionableAudioSource* findRootSource() const;

    StretchEngineFactory& factory;
    CategoryLogger logger { "KelvaneAudioSource" };

    hrbControllableHandle::FloatParamDefHandle pitchFactor { "pitchFactor" };
    hrbControllableAPI::ParameterDefPtr pitchSemitones, pitchCents;
    hrbControllableHandle::FloatParamDefHandle stretchFactor { "stretchFactor" };
    hrbControllableAPI::ParameterDefPtr stretchLinear;
    hrbControllableHandle::FloatParamDefHandle formantFactor { "formantFactor" };
    hrbControllableHandle::StringParamDefHandle procMode;
    hrbControllableHandle::FloatParamDefHandle readAhead { "kelvaneReadAhead" };

    // The index in modeNames of the last known text of "kelvaneProcMode". A lone word that
    // publishes no other data: relaxed order is enough.
    std::atomic<int> chosenChoice { 0 };
    ChoiceTracker choiceTracker { *this };

    // Guarded by buildLock, which only the building threads take: the rate from prepareToPlay,
    // whether the source is prepared, and the mode of the last build (or the recorded mode).
    juce::CriticalSection buildLock;
    double sampleRate = 0.0;
    bool prepared = false;
    int currentMode = 0;

    // Guarded by lock (the render lock); rig is written under both locks, so a builder may read it
    // under buildLock alone.
    juce::CriticalSection lock;
    std::unique_ptr<Rig> rig;
    double lastStretch = -1.0, lastPitch = -1.0, lastInverseFormant = -1.0;
    HeldInputLedger heldInput;
    int memorisedPosition = 0;

    std::atomic<juce::AudioSource*> input { nullptr };
    std::atomic<bool> bypassWhenNeutral, feedSilence { false };
    std::atomic<int> refusedPieces { 0 };
};
} // namespace hrbControllableAudio

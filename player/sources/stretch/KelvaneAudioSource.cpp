/*
 * Stretches and pitch-shifts its input through an engine that a factory makes for the chosen mode.
 * Engines are built under buildLock and swapped in under lock, which engine rendering holds for a
 * whole block; where both are taken, buildLock comes first. Each rendered piece asks the engine
 * how much input it needs, pulls that much, processes it and books both sides in heldInput. The
 * result is published as readAhead, which memorizeState subtracts from the root's read position to
 * find the place being heard.
 */
#include "player/sources/stretch/KelvaneAudioSource.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/vector/VectorOps.h"
#include "player/sources/stretch/KelvaneEngineFactory.h"
#include "player/sources/stretch/PitchCentsModifier.h"
#include "player/sources/stretch/StretchLinearizerModifier.h"

#include <cmath>

namespace hrbControllableAudio
{
using hrbControllableLib::ParameterTypes;

namespace
{
/** Results at or above the smallest status code are refusals, not frame counts. */
bool isFrameCount (int result)
{
    return result >= 0 && result < DspStatus::outOfMemory;
}

bool isNeutral (double factor)
{
    return std::abs (factor - 1.0) < KelvaneAudioSource::neutralTolerance;
}

bool allNeutral (double stretch, double pitch, double inverseFormant)
{
    return isNeutral (stretch) && isNeutral (pitch) && isNeutral (inverseFormant);
}

juce::String nameOfMode (int mode)
{
    for (int choice = 0; choice < KelvaneAudioSource::numModes; ++choice)
        if (KelvaneAudioSource::modeTable[choice] == mode)
            return KelvaneAudioSource::modeNames[choice];

    return juce::String (mode);
}

void renderOrClear (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info)
{
    if (source != nullptr)
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();
}
} // namespace

/** An engine with the input buffer sized for it, and a spare output channel for outputs with
    fewer channels than the engine. Built and destroyed off the audio thread. */
class KelvaneAudioSource::Rig
{
public:
    /** A block of floats from the vector table, freed with it. */
    struct FloatBlock
    {
        explicit FloatBlock (int count)
        {
            data = vectorOps().allocFloats (count);
        }

        ~FloatBlock() { vectorOps().freeFloats (&data); }

        // A copy would free the same block a second time.
        FloatBlock (const FloatBlock&) = delete;
        FloatBlock& operator= (const FloatBlock&) = delete;

        float* data = nullptr;
    };

    // A capacity of 0, when the engine gave no usable answer, still allocates one float per
    // channel so that the buffer refers to real memory. The stored capacity stays 0, and
    // renderPiece then refuses every piece that needs input.
    Rig (std::unique_ptr<StretchEngine> madeEngine, int inputCapacity)
        : engine (std::move (madeEngine)),
          capacity (inputCapacity),
          left (juce::jmax (1, inputCapacity)),
          right (juce::jmax (1, inputCapacity)),
          spare (engineBlockSize)
    {
        inputChannels[0] = left.data;
        inputChannels[1] = right.data;
        // The buffer owns nothing: it refers to the same memory that process reads through
        // inputChannels, so what the source renders into it needs no copying.
        inputBuffer.setDataToReferTo (inputChannels, numChannels, juce::jmax (1, inputCapacity));
    }

    std::unique_ptr<StretchEngine> engine;
    const int capacity;
    FloatBlock left, right, spare;
    float* inputChannels[numChannels] {};
    juce::AudioBuffer<float> inputBuffer;
};

KelvaneAudioSource::KelvaneAudioSource (bool shouldBypassWhenNeutral, StretchEngineFactory& engineFactory)
    : factory (engineFactory),
      procMode (*ParameterTypes::stringType().createParameter ("kelvaneProcMode")),
      bypassWhenNeutral (shouldBypassWhenNeutral)
{
    pitchFactor.defaultValue.set (1.0);
    pitchFactor.minimum.set (minPitch);
    pitchFactor.maximum.set (maxPitch);
    addParameter (&pitchFactor.getParameterDef());

    // Semitones = 12 × log2 (factor); the 25 whole semitones of ±1 octave are its choices.
    pitchSemitones = pitchFactor.getParameter().createForwardingCopy ("pitchSemitones", nullptr);
    pitchSemitones->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (2.0, 12.0, 1.0));
    for (int semitone = -12; semitone <= 12; ++semitone)
        pitchSemitones->getChoices()->addNew()->setFromDouble (semitone);
    pitchSemitones->getValue()->setFromDouble (0.0);
    addParameter (pitchSemitones.get(), true);

    pitchCents = pitchFactor.getParameter().createForwardingCopy ("pitchCents", nullptr);
    pitchCents->setValueModifier (new PitchCentsModifier());
    addParameter (pitchCents.get(), true);

    stretchFactor.defaultValue.set (1.0);
    stretchFactor.minimum.set (minStretch);
    stretchFactor.maximum.set (maxStretch);
    addParameter (&stretchFactor.getParameterDef());

    // The linear view falls as the stretch rises, so the stretch's limits would present upside
    // down (minimum +0.602, maximum −0.602) and clamp every value to one end. The view gets limits
    // of its own that present in order; what it writes is still clamped by the stretch's.
    stretchLinear = stretchFactor.getParameter().createForwardingCopy ("stretchLinear", nullptr);
    stretchLinear->setValueModifier (new StretchLinearizerModifier());
    for (auto* limit : { stretchLinear->getMinimum(), stretchLinear->getMaximum() })
        limit->replaceWith (ParameterTypes::floatType().createValue (stretchLinear.get(), limit->getRole()).get());
    // The sign turns the range round: a largest stretch of 4 gives the view's minimum, -log10 (4),
    // about -0.602. The limits must have been replaced by then, so that these writes go to the
    // view's own.
    stretchLinear->getMinimum()->setFromDouble (-std::log10 (maxStretch));
    stretchLinear->getMaximum()->setFromDouble (-std::log10 (minStretch));
    addParameter (stretchLinear.get(), true);

    formantFactor.defaultValue.set (1.0);
    formantFactor.minimum.set (minFormant);
    formantFactor.maximum.set (maxFormant);
    addParameter (&formantFactor.getParameterDef());

    for (const auto* name : modeNames)
        procMode.choices.add (name);
    procMode.defaultValue.set (modeNames[0]);
    procMode.value.set ("Pro");
    addParameter (&procMode.getParameterDef());
    // Called by hand because no listener is attached yet; currentMode then starts out equal to the
    // chosen mode.
    trackChoice();
    currentMode = chosenMode();
    procMode.getParameter().addListener (&choiceTracker, true);
    procMode.getParameter().addListener (this, false);

    readAhead.defaultValue.set (0.0);
    addParameter (&readAhead.getParameterDef(), true);
}

KelvaneAudioSource::KelvaneAudioSource (bool shouldBypassWhenNeutral)
    : KelvaneAudioSource (shouldBypassWhenNeutral, KelvaneEngineFactory::getInstance())
{
}

KelvaneAudioSource::~KelvaneAudioSource()
{
    procMode.getParameter().removeListener (this, false);
    procMode.getParameter().removeListener (&choiceTracker, true);
}

void KelvaneAudioSource::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    // Atomic because rendering loads it without holding the lock.
    input.store (newInput != nullptr ? newInput->getAudioSource() : nullptr);
}

// Reduces the text to one atomic index, so that chosenMode never touches the string. An unknown
// text leaves the index, and with it the engine, as it was.
void KelvaneAudioSource::trackChoice()
{
    // The text, copied whole, rather than the value's choice index, which a write on another
    // thread clears before it finds the new one.
    const auto text = procMode.get();

    for (int choice = 0; choice < numModes; ++choice)
    {
        if (text == modeNames[choice])
        {
            chosenChoice.store (choice, std::memory_order_relaxed);
            return;
        }
    }

    if (logger.isEnabled (CategoryLogger::warn))
        logger.log (CategoryLogger::warn, "unknown kelvaneProcMode \"" + text + "\" ignored; mode \"" + nameOfMode (chosenMode()) + "\" stays");
}

// The mode last asked for; currentMode is the one last built or recorded, and a difference between
// the two is what calls for a rebuild.
int KelvaneAudioSource::chosenMode() const noexcept
{
    return modeTable[chosenChoice.load (std::memory_order_relaxed)];
}

// Only for an engine that is not rendering yet, since it sets the output block size. Refused
// answers are skipped; if every one is refused the result is 0.
int KelvaneAudioSource::inputCapacityOf (StretchEngine& engine)
{
    // The need of one block at the factors in force, then the engine's bound over every corner of
    // the factor ranges (a V3 engine answers its bound at its smallest factor whatever is asked).
    int capacity = engine.setOutputBlockSize (engineBlockSize);
    capacity = isFrameCount (capacity) ? capacity : 0;

    for (const double stretch : { minStretch, maxStretch })
        for (const double pitch : { minPitch, 1.0, maxPitch })
            if (const int need = engine.getMaxFramesNeeded (static_cast<float> (stretch), static_cast<float> (pitch)); isFrameCount (need))
                capacity = juce::jmax (capacity, need);

    return capacity;
}

// Touches neither the current rig nor the render lock, so the slow work does not hold up
// rendering. A null result is a valid state, in which rendering hands the input through.
std::unique_ptr<KelvaneAudioSource::Rig> KelvaneAudioSource::buildRig (int mode, double rate) const
{
    std::unique_ptr<StretchEngine> engine;
    const int status = factory.makeEngine (mode, engineBlockSize, numChannels, rate, engine);

    if (status != DspStatus::ok || engine == nullptr)
    {
        if (logger.isEnabled (CategoryLogger::error))
            logger.log (CategoryLogger::error, "no engine for mode \"" + nameOfMode (mode) + "\": status " + juce::String (status) + "; the input passes through");

        return nullptr;
    }

    const int capacity = inputCapacityOf (*engine);
    return std::make_unique<Rig> (std::move (engine), capacity);
}

// The caller holds the render lock. No factor in range equals -1, so the next block sends all of
// them again; the ledger restarts along with the engine, because its pulled total is compared with
// the engine's input position.
void KelvaneAudioSource::forgetFactors()
{
    lastStretch = lastPitch = lastInverseFormant = -1.0;
    heldInput.clear();
    readAhead.getDirect()->store (0.0);
}

void KelvaneAudioSource::rebuild (int mode)
{
    auto fresh = buildRig (mode, sampleRate);
    // Recorded even when the build failed: a repeated notification for the same mode does not try
    // again, while the next preparation does, because it finds no rig. The caller holds buildLock.
    currentMode = mode;

    {
        const juce::ScopedLock sl (lock);
        std::swap (rig, fresh);
        forgetFactors();
    }

    // fresh now holds the old rig, destroyed here, outside the render lock.
}

void KelvaneAudioSource::prepareToPlay (int, double newSampleRate)
{
    const juce::ScopedLock bl (buildLock);
    const int mode = chosenMode();

    // Reading the rig under buildLock alone is enough, as it is replaced only while both locks are
    // held. An unchanged rate and mode keep the engine and merely reset it.
    if (prepared && rig != nullptr && newSampleRate == sampleRate && mode == currentMode)
    {
        reset();
        return;
    }

    sampleRate = newSampleRate;
    prepared = true;
    rebuild (mode);
}

void KelvaneAudioSource::releaseResources()
{
    const juce::ScopedLock bl (buildLock);
    prepared = false;
    // Declared outside the inner block so that the old engine is destroyed after the render lock
    // has been released.
    std::unique_ptr<Rig> old;

    {
        const juce::ScopedLock sl (lock);
        std::swap (rig, old);
        forgetFactors();
    }
}

void KelvaneAudioSource::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() != &procMode.getParameter())
        return;

    const juce::ScopedLock bl (buildLock);
    // Takes the latest choice, not the one that caused this call: after several quick changes the
    // first call builds the last mode and the others find nothing to do.
    const int mode = chosenMode();

    if (mode == currentMode)
        return;

    // Without a rate there is nothing to build yet: preparation builds the recorded mode.
    if (! prepared)
    {
        currentMode = mode;
        return;
    }

    rebuild (mode);
}

bool KelvaneAudioSource::hasNeutralFactors() const noexcept
{
    return allNeutral (stretchFactor.getDirect()->load (std::memory_order_relaxed), pitchFactor.getDirect()->load (std::memory_order_relaxed),
                       1.0 / formantFactor.getDirect()->load (std::memory_order_relaxed));
}

bool KelvaneAudioSource::hasEngine() const
{
    const juce::ScopedLock sl (lock);
    return rig != nullptr;
}

void KelvaneAudioSource::reset()
{
    const juce::ScopedLock sl (lock);

    if (rig != nullptr)
        rig->engine->reset();

    forgetFactors();
}

int KelvaneAudioSource::probeFramesNeeded()
{
    int family = 0;

    {
        const juce::ScopedLock bl (buildLock);

        {
            const juce::ScopedLock sl (lock);

            if (rig != nullptr && rig->capacity != 0)
                return rig->capacity;
        }

        // Without a usable capacity a throwaway engine answers instead, chosen only by family: the
        // first V3 mode for all modes from there on, mode 0 for those below. Both locks are
        // released before it is built; 0 means that no engine could be made.
        family = currentMode >= KelvaneEngineFactory::firstV3Mode ? KelvaneEngineFactory::firstV3Mode : 0;
    }

    constexpr double probeRate = 44100.0;
    std::unique_ptr<StretchEngine> engine;

    if (factory.makeEngine (family, engineBlockSize, numChannels, probeRate, engine) != DspStatus::ok || engine == nullptr)
        return 0;

    return inputCapacityOf (*engine);
}

void KelvaneAudioSource::sendFactors (double stretch, double pitch, double inverseFormant)
{
    if (stretch == lastStretch && pitch == lastPitch && inverseFormant == lastInverseFormant)
        return;

    auto& engine = *rig->engine;
    engine.setFormantFactor (static_cast<float> (inverseFormant));
    // The engine gets the address of this local copy, so anything it writes there is dropped.
    // lastPitch keeps the requested pitch, which is what the next block compares with; comparing
    // with an altered value would send the factors every time.
    auto realisedPitch = static_cast<float> (pitch);
    engine.setStretchPitch (static_cast<float> (stretch), &realisedPitch, false);
    lastStretch = stretch;
    lastPitch = pitch;
    lastInverseFormant = inverseFormant;
}

void KelvaneAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* source = input.load();
    const double stretch = stretchFactor.getDirect()->load (std::memory_order_relaxed);
    const double pitch = pitchFactor.getDirect()->load (std::memory_order_relaxed);
    const double inverseFormant = 1.0 / formantFactor.getDirect()->load (std::memory_order_relaxed);
    const bool silence = feedSilence.load();

    // A drain goes through the engine even at neutral factors: what it holds is what it was
    // playing before the factors came back to 1.
    if (! silence && bypassWhenNeutral.load() && allNeutral (stretch, pitch, inverseFormant))
    {
        renderOrClear (source, info);
        return;
    }

    // Held across all pieces, so the rig cannot be swapped in the middle of a block.
    const juce::ScopedLock sl (lock);

    if (rig == nullptr)
    {
        renderOrClear (source, info);
        return;
    }

    sendFactors (stretch, pitch, inverseFormant);

    // The engine and the spare channel are sized for engineBlockSize, so longer blocks are cut up
    // and the last piece takes the remainder.
    for (int offset = 0; offset < info.numSamples; offset += engineBlockSize)
        renderPiece (source, info, offset, juce::jmin (engineBlockSize, info.numSamples - offset), stretch, silence);
}

void KelvaneAudioSource::renderPiece (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info, int offset, int count,
                                      double stretch, bool silence)
{
    auto& buffer = *info.buffer;
    const int start = info.startSample + offset;
    const int outputChannels = buffer.getNumChannels();

    for (int channel = numChannels; channel < outputChannels; ++channel)
        buffer.clear (channel, start, count);

    const int needed = rig->engine->setOutputBlockSize (count);

    // Status codes are caught here too: the capacity was built from frame counts below the
    // smallest code, so any code exceeds it. A refused piece is silent and pulls nothing, which
    // leaves the input where it stands.
    if (needed < 0 || needed > rig->capacity)
    {
        refusedPieces.fetch_add (1);

        for (int channel = 0; channel < juce::jmin (numChannels, outputChannels); ++channel)
            buffer.clear (channel, start, count);

        return;
    }

    // A need of 0 is normal when the engine still holds enough; process is called all the same to
    // get the output.
    if (needed > 0)
    {
        if (silence || source == nullptr)
            rig->inputBuffer.clear (0, needed);
        else
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&rig->inputBuffer, 0, needed));
    }

    // With a mono output the engine's second channel goes to the spare block and is dropped. The
    // output must have at least one channel.
    float* output[numChannels] = { buffer.getWritePointer (0, start),
                                   outputChannels > 1 ? buffer.getWritePointer (1, start) : rig->spare.data };
    rig->engine->process (rig->inputChannels, needed, output);

    // Silence fed during a drain is not input of the loop, so it leaves the count and readAhead
    // unchanged.
    if (! silence)
    {
        heldInput.pulled (needed, stretch);
        heldInput.played (count, stretch);
        // Input taken minus the position the engine has reached: 2048 pulled at position 1500
        // makes 548 held. The ledger's own figure for a piece with 600 samples in and 512 out at
        // stretch 2 grows by 600 - 512 / 2 = 344.
        const double engineCount = heldInput.pulledSinceClear() - rig->engine->getInputPosition();
        readAhead.getDirect()->store (heldInput.held (engineCount), std::memory_order_relaxed);
    }
}

juce::PositionableAudioSource* KelvaneAudioSource::findRootSource() const
{
    AudioSourceProvider* node = getInput();

    // Climbs from input to input until a node that has none of its own to offer; a chain that ends
    // in nothing gives null.
    while (auto* chainable = dynamic_cast<ChainableAudioSourceProvider*> (node))
        node = chainable->getInput();

    return node != nullptr ? node->getPositionableSource() : nullptr;
}

void KelvaneAudioSource::memorizeState()
{
    if (auto* root = findRootSource())
    {
        const juce::ScopedLock sl (lock);
        // The root has been read further than what is heard: at 10000 with 344.4 samples held,
        // 9656 is stored. The lock keeps an engine block from changing one of the two values
        // between the reads. Without a root the earlier position stays.
        memorisedPosition = static_cast<int> (root->getNextReadPosition()) - juce::roundToInt (readAhead.getDirect()->load());
    }
}

void KelvaneAudioSource::restoreState()
{
    // Drops what the engine holds before the root moves back, so that those samples are pulled
    // afresh instead of sounding twice.
    reset();

    if (auto* root = findRootSource())
    {
        const juce::ScopedLock sl (lock);
        // The stored position is negative when more was held than the root had read, hence the
        // floor at 0.
        root->setNextReadPosition (juce::jmax (0, memorisedPosition));
    }
}
} // namespace hrbControllableAudio

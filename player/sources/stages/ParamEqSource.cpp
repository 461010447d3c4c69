/*
 * Runs the sub-block through the first activeStages filters of a fixed array, whose settings
 * arrive by two paths. Type and slope are choices: parameterChanged turns them into wanted values
 * and raises settingsChanged, and the next rendered step copies them to the stages. Frequency and
 * Q come from the interpolator's shadows, read at each step and passed on only when they moved.
 * The constructor goes through the same two functions by hand, so the stages are set up before the
 * first block.
 */
#include "player/sources/stages/ParamEqSource.h"

#include "dsp/stretch/eq/CParametricEq.h"
#include "framework/lib/parameters/ParameterTypes.h"

namespace hrbControllableAudio
{
namespace
{
// The order must match stageTypes below, since a choice's index in this list picks the entry
// there.
constexpr const char* typeNames[] = { "Off", "Low", "High", "Band", "Notch" };

/** Stage type per "filterType" choice index; 0 ("Off") keeps the type in use. */
constexpr int stageTypes[] = { 0, hParamEQ::lowPass, hParamEQ::highPass, hParamEQ::bandPass, hParamEQ::notch };

constexpr const char* slopeNames[] = { "12dB", "24dB", "36dB", "48dB", "60dB", "72dB" };

static_assert (std::size (slopeNames) == ParamEqSource::numStages);
} // namespace

ParamEqSource::ParamEqSource()
    : InterpolatedChainStage (subBlockLength),
      type (*hrbControllableLib::ParameterTypes::stringType().createParameter ("filterType")),
      slope (*hrbControllableLib::ParameterTypes::stringType().createParameter ("filterSlope")),
      wantedType (hParamEQ::lowPass)
{
    // Has to come before the interpolator watches frequency and Q, because a shadow copies the
    // parameter's value at the moment it is added.
    declareParameters();

    interpolatedFrequency = &interpolator.addParameter (frequency.getParameterDef(), rampLength);
    interpolatedQ = &interpolator.addParameter (q.getParameterDef(), rampLength);

    for (auto& stage : stages)
    {
        hParamEQ::createParametricEq (&stage, static_cast<float> (stageSampleRate), 2);
        stage->setBypass (true);
    }

    type.getParameter().addListener (this, true);
    slope.getParameter().addListener (this, true);

    // Nothing renders yet, so the settings can reach the stages at once.
    parameterChanged (&type.getParameter());
    applyStageSettings();
}

ParamEqSource::~ParamEqSource()
{
    // The listeners go first, so that no change calls into this object while it is being taken
    // apart.
    type.getParameter().removeListener (this, true);
    slope.getParameter().removeListener (this, true);

    for (auto& stage : stages)
        hParamEQ::destroyParametricEq (&stage);
}

void ParamEqSource::declareParameters()
{
    frequency.minimum.set (20.0);
    frequency.maximum.set (20000.0);
    frequency.defaultValue.set (5000.0);
    addParameter (&frequency.getParameterDef());

    q.minimum.set (0.1);
    q.maximum.set (3.0);
    q.defaultValue.set (0.5);
    addParameter (&q.getParameterDef());

    for (const auto* name : typeNames)
        type.choices.add (name);
    type.defaultValue.set (typeNames[0]);
    addParameter (&type.getParameterDef());

    for (const auto* name : slopeNames)
        slope.choices.add (name);
    slope.defaultValue.set (slopeNames[1]);
    addParameter (&slope.getParameterDef());

    gain.minimum.set (0.0);
    gain.maximum.set (1.0);
    addParameter (&gain.getParameterDef());
}

void ParamEqSource::parameterChanged (hrbControllableAPI::ParameterPtr)
{
    const int typeIndex = type.getParameter().getValue()->getChoiceIndex();
    // An index outside the table, such as -1 for a text that is no choice, counts as off, so
    // stageTypes is never read out of bounds.
    const bool off = typeIndex <= 0 || typeIndex >= static_cast<int> (std::size (stageTypes));

    if (! off)
        wantedType.store (stageTypes[typeIndex], std::memory_order_relaxed);

    // Each further choice adds one stage: "36dB" has index 2 and runs three. The clamp keeps the
    // count between 1 and numStages for any index.
    const int slopeIndex = juce::jlimit (0, numStages - 1, slope.getParameter().getValue()->getChoiceIndex());
    wantedBypass.store (off, std::memory_order_relaxed);
    wantedActiveStages.store (off ? 0 : slopeIndex + 1, std::memory_order_relaxed);
    // Stored last and with release, so a renderer that sees the flag through its acquiring
    // exchange also sees the three values above.
    settingsChanged.store (true, std::memory_order_release);
}

void ParamEqSource::applyStageSettings()
{
    const int stageType = wantedType.load (std::memory_order_relaxed);
    const bool bypass = wantedBypass.load (std::memory_order_relaxed);

    for (auto* stage : stages)
    {
        stage->setBypass (bypass);

        if (stage->getFilterType() != stageType)
            stage->setFilterType (stageType);
    }

    activeStages = wantedActiveStages.load (std::memory_order_relaxed);
    // Forced, because a stage that has just joined the cascade missed the updates sent while it
    // was inactive, even if frequency and Q have not moved since.
    applyFrequencyAndQ (false);
}

void ParamEqSource::applyFrequencyAndQ (bool onlyIfChanged)
{
    const auto f = static_cast<float> (interpolatedFrequency->get());
    const auto newQ = static_cast<float> (interpolatedQ->get());

    // Exact comparison is enough: a shadow at rest returns the same double each time, so the
    // coefficients are left alone between ramps.
    if (onlyIfChanged && f == lastFrequency && newQ == lastQ)
        return;

    for (int i = 0; i < activeStages; ++i)
    {
        stages[static_cast<size_t> (i)]->setParameter (hParamEQ::frequencyHzParameter, f);
        stages[static_cast<size_t> (i)]->setParameter (hParamEQ::qParameter, newQ);
    }

    lastFrequency = f;
    lastQ = newQ;
}

void ParamEqSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The flag is cleared before the values are read, so a change that lands in between raises it
    // again and is applied at the next step.
    if (settingsChanged.exchange (false, std::memory_order_acquire))
        applyStageSettings();

    if (activeStages == 0 || info.buffer->getNumChannels() < 2)
        return;

    // The previous call was made while memorizing. The snap must precede applyFrequencyAndQ below,
    // which then reads the targets and not a ramp left half done.
    if (resetPending)
    {
        interpolator.snapToTargets();

        for (int i = 0; i < activeStages; ++i)
            stages[static_cast<size_t> (i)]->reset();
    }

    if (isMemorizing())
    {
        resetPending = true;
    }
    else
    {
        applyFrequencyAndQ (true);
        resetPending = false;
    }

    // The pointers already include startSample, so the cascade counts from 0; channels past the
    // second are left as they are.
    float* channels[] = { info.buffer->getWritePointer (0, info.startSample), info.buffer->getWritePointer (1, info.startSample) };

    hParamEQ::CParametricEq::processCascade (stages.data(), activeStages, channels, info.numSamples);
}
} // namespace hrbControllableAudio

/*
 * Builds a loop's signal chain with its events and parameters, and renders it block by block. The
 * constructor joins source, resampler, gain, balance, EQ and envelope in that order, then couples
 * slice, XY and fine values to the target parameters through sequencers and combiners. While the
 * loop plays, a block runs through the chain; once it stops, the block is silent and the timeline
 * goes back to the loop's begin. Trigger requests are left in atomics by one thread and handed to
 * the engine by another. Without an engine the loop still renders, but its trigger requests go
 * nowhere.
 */
#include "player/loop/VendrilLoop.h"

#include "framework/api/ParameterValueList.h"
#include "framework/lib/forwarding/DelegatingParameter.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "framework/lib/values/DynamicParameterValue.h"
#include "player/loop/ResamplingSliceSumProvider.h"
#include "player/sequencing/FloatValueCombiner.h"
#include "player/settings/OutputBusValueConverter.h"

using hrbControllableLib::ParameterTypes;
namespace audio = hrbControllableAudio;

namespace
{
/** −3 dB, as the loop's gain starts: e^−0.3453878 in single precision. */
const double defaultGain = static_cast<double> (0.7079458f);

/** The hexadecimal ARGB text of transparent black, the colour of a loop nobody has marked. */
constexpr const char* transparentBlackText = "0";

/** The default time-stretch engine of a new loop. */
constexpr const char* defaultEngineMode = "Pro V3";

hrbControllableAPI::ParameterDefPtr newParameter (hrbControllableLib::ParameterTypeImpl& type, const char* name)
{
    return type.createParameter (name);
}

// The owner must have a parameter of that name; jassert checks it in debug builds only.
hrbControllableAPI::Parameter& parameterOf (hrbControllableAPI::Controllable& owner, const char* name)
{
    auto* parameter = owner.getParameter (name);
    jassert (parameter != nullptr);
    return *parameter;
}

/** Sets a double parameter's default (and value), minimum and maximum. */
void setRange (hrbControllableAPI::Parameter& parameter, double defaultValue, double minimum, double maximum)
{
    parameter.getMinimum()->setFromDouble (minimum);
    parameter.getMaximum()->setFromDouble (maximum);
    parameter.getDefaultValue()->setFromDouble (defaultValue);
    parameter.getValue()->setFromDouble (defaultValue);
}

/** The delegating "timeEffectType": saved with its target, never by itself. */
class TimeEffectTypeParameter final : public hrbControllableLib::DelegatingParameter
{
public:
    using DelegatingParameter::DelegatingParameter;
    bool isExcludedFromState() const override { return true; }
};
} // namespace

VendrilLoop::VendrilLoop (LoopEngineServices& owningEngine, int chainMemorySize)
    : MemorizingAudioChain (*new hrbControllableLib::ForwardToFirstStrategy(), chainMemorySize),
      engine (&owningEngine),
      trigger (*newParameter (ParameterTypes::boolType(), "trigger")),
      playing (*newParameter (ParameterTypes::boolType(), "playing")),
      freeMode (*newParameter (ParameterTypes::boolType(), "freeMode")),
      colourCode (*newParameter (ParameterTypes::stringType(), "colourCode")),
      timeStretchType (*newParameter (ParameterTypes::stringType(), "timeStretchType"))
{
    auto& snaps = owningEngine.getSnapParameterFactory();

    // The sample source as root, its replace event on the queue, the views of its position.
    sampleSource = new audio::VendrilSampleAudioSource (
        *this, LoopSampleServices { owningEngine.getSampleManager(), snaps, owningEngine.getMasterBpmParameter(), owningEngine.getOutputBpmParameter() });
    // The source is the start of the chain, and the appends below follow the signal path. Their
    // order also decides the order of the targets in buildTargets, so moving one changes both.
    setRootAudioSource (*sampleSource, false);
    addEvent (sampleSource->getReplaceSampleEvent());
    auto& totalLengthParameter = parameterOf (*sampleSource, "totalLength");
    auto& nextReadPositionParameter = parameterOf (*sampleSource, "nextReadPosition");
    totalLength.rebind (*totalLengthParameter.getValue());
    nextReadPosition.rebind (*nextReadPositionParameter.getValue());

    // Resampler, gain, balance, EQ.
    resampler = new audio::SliceAwareResampler (totalLengthParameter, nextReadPositionParameter);
    appendProvider (*resampler);
    // The source hears of a new resampling mode asynchronously. The destructor takes this listener
    // away again.
    resampler->getModeParameter().addListener (sampleSource.get(), false);
    lengthRatio = &resampler->getLengthRatioParameter();
    gain = new audio::GainAudioSource();
    appendAudioSource (*gain, false);
    balance = new audio::InterpolatedBalanceSource();
    appendProvider (*balance);
    eq = new audio::ParamEqSource();
    appendProvider (*eq);

    // The timeline and the loop-range events.
    timeline = new VendrilLoopTimeline (totalLengthParameter, *lengthRatio);
    getEventQueue()->setTimeline (*timeline);
    endOfLoop = new EndOfLoopEvent (totalLengthParameter, nextReadPositionParameter, snaps, *this);
    endOfSample = new EndOfSampleEvent (nextReadPositionParameter);
    singleShotEnd = new SingleShotEndEvent (*this, totalLengthParameter);
    // The loop-end and single-shot events share priority and time, but "loopingEnabled" enables
    // one or the other. The end-of-sample event wraps ranges that run over the end.
    addEvent (*endOfLoop);
    addEvent (*endOfSample);
    addEvent (*singleShotEnd);

    // The envelope, last in the chain.
    envelope = new audio::TriggerEnvelopeSource (trigger.getParameter(), playing.getParameter(), *endOfLoop, *this);
    appendProvider (*envelope);

    // The loop range, bound into the events that need it.
    loopSnapTimes = endOfLoop->getParameter ("loopSnapTimes");
    endLoopFraction = endOfLoop->getParameter ("endLoopFraction");
    beginLoopFraction = endOfLoop->getParameter ("beginLoopFraction");
    begin.rebind (*beginLoopFraction->getValue());
    end.rebind (*endLoopFraction->getValue());
    sampleSource->getReplaceSampleEvent().bindToLoop (playing.getParameter(), trigger.getParameter());
    singleShotEnd->bind (trigger.getParameter(), playing.getParameter(), parameterOf (*endOfLoop, "loopingEnabled"), *beginLoopFraction,
                         *endLoopFraction, nextReadPositionParameter);

    // The true keeps a parameter out of the saved state, here what the loop is doing at the moment
    // rather than how it is set up.
    addOwn (trigger.getParameterDef(), true);
    addOwn (playing.getParameterDef(), true);
    freeMode.defaultValue.set (false);
    addOwn (freeMode.getParameterDef());

    // Gain, balance and the EQ's three, each with its sequencer and combiner.
    attachSliceCombiner (*createSliceSequencer (snaps, parameterOf (*gain, "gain")), 1.0, 0.0, 2.0, gainXy.getParameterDef(), &gainFine.getParameter());
    // Set after the attach, because setRange in there can write the slices' default of 1.0 to the
    // XY value.
    gainXy.defaultValue.set (defaultGain);
    gainFine.defaultValue.set (1.0);
    gainFineShortcut.rebind (*gainFine.getParameter().getValue());
    // The fine gain carries the velocity of the trigger, written by setTriggerVelocity, and so is
    // not saved. The fine resampling below is a setting and is saved.
    addOwn (gainFine.getParameterDef(), true);

    attachSliceCombiner (*createSliceSequencer (snaps, balance->getBalanceParameter()), 0.0, -1.0, 1.0, balanceXy.getParameterDef(), nullptr);

    // The XY values of frequency and Q take the EQ's own range; their slices are relative factors.
    for (auto [xy, filterParameter] : { std::pair (&filterFrequencyXy, &eq->getFrequencyParameter()), std::pair (&filterQXy, &eq->getQParameter()) })
    {
        // With a minimum in place, attachSliceCombiner leaves the XY range alone. Without these
        // copies it would give the XY value the range of the slice factors, such as 0.25 to 4 for
        // the frequency.
        xy->getParameterDef().getMinimum()->copyFrom (*filterParameter->getMinimum());
        xy->getParameterDef().getMaximum()->copyFrom (*filterParameter->getMaximum());
        xy->defaultValue.set (filterParameter->getDefaultValue()->getAsDouble());
    }

    attachSliceCombiner (*createSliceSequencer (snaps, eq->getFrequencyParameter()), 1.0, 0.25, 4.0, filterFrequencyXy.getParameterDef(), nullptr);
    attachSliceCombiner (*createSliceSequencer (snaps, eq->getQParameter()), 1.0, 0.125, 8.0, filterQXy.getParameterDef(), nullptr);
    attachSliceCombiner (*createSliceSequencer (snaps, eq->getGainParameter()), 0.5, 0.0, 1.0, filterGainXy.getParameterDef(), nullptr);

    // The resampling ratio, whose sequencer also starts the resampler's slices.
    setRange (resamplingXy.getParameterDef(), 1.0, 0.125, 8.0);
    setRange (resamplingFine.getParameterDef(), 1.0, 0.5, 1.5);
    addOwn (resamplingFine.getParameterDef());
    resamplingSequencer = new ResamplingSliceSequencer (resampler->getRatioParameter(), *getEventQueue(), snaps, *resampler);
    // The fine value is required here: attachSliceCombiner makes the combiner of "resamplingRatio"
    // only when there is one.
    attachSliceCombiner (*resamplingSequencer, 1.0, 0.125, 8.0, resamplingXy.getParameterDef(), &resamplingFine.getParameter());

    // The loop's length after per-slice resampling, heard whenever the slices change.
    auto& resamplingSlices = resamplingSequencer->getSlicesParameter();
    hrbControllableAPI::ParameterValuePtr sum (
        new hrbControllableLib::DynamicFloatParameterValue (&resamplingSliceSum.getParameter(), new ResamplingSliceSumProvider (resamplingSlices), true));
    resamplingSliceSum.value.replaceValueObject (*sum);
    addOwn (resamplingSliceSum.getParameterDef(), true);
    // The sum is computed when read and never written, so nobody would hear of a new one. The
    // forwarder passes a change of the slices on as a change of the sum, asynchronously.
    slicesForwarder = std::make_unique<hrbControllableLib::ForwardingChangeListener> (resamplingSlices, resamplingSliceSum.getParameter(), false);

    // Reverse, whose sequencer also moves the read position and gives the resampler its flags.
    auto& reverse = parameterOf (*sampleSource, "reverse");
    // Reverse has no XY value and no combiner, so this sequencer skips attachSliceCombiner and has
    // to be listed and have its events built here.
    auto* reverseSequencer = new ReverseSliceSequencer (reverse, *getEventQueue(), snaps, totalLengthParameter, nextReadPositionParameter);
    sequencers.add (reverseSequencer);
    reverseSequencer->rebuildEvents();
    resampler->setSliceContext (*reverseSequencer, parameterOf (*sampleSource, "globalReverse"));

    // Called when the last sequencer is listed, since the targets are collected once; a sequencer
    // added later would be missing from them.
    buildTargets();

    samplesPlayedInLoop.defaultValue.set (0);
    addOwn (samplesPlayedInLoop.getParameterDef(), true);
    colourCode.defaultValue.set (transparentBlackText);
    addOwn (colourCode.getParameterDef());

    // The saved engine mode of the pre-render chain.
    kelvaneProcMode = &parameterOf (sampleSource->getPreRenderChain().getTimeStretchSource(), "kelvaneProcMode");
    kelvaneProcMode->getDefaultValue()->setFromString (defaultEngineMode);
    kelvaneProcMode->getValue()->setFromString (defaultEngineMode);
    addOwn (*dynamic_cast<hrbControllableAPI::ParameterDef*> (kelvaneProcMode.get()));

    releasePending.store (0);

    // One choice per output bus of the engine, named by its channels.
    const int lastBus = juce::jmax (0, owningEngine.getNumOutputBuses() - 1);
    outputBus.minimum.set (0);
    outputBus.maximum.set (lastBus);
    outputBus.defaultValue.set (0);

    for (int bus = 0; bus <= lastBus; ++bus)
        outputBus.choices.entryAt (bus).set (bus);

    outputBus.getParameterDef().setValueConverter (new OutputBusValueConverter());
    addOwn (outputBus.getParameterDef());

    // The engine modes with "Pitch Speed" as the third choice, coupled with the resampler.
    auto* engineModes = kelvaneProcMode->getChoices();

    // From the third engine mode on, choice runs one ahead of i: modes 0 and 1 keep their places,
    // "Pitch Speed" takes place 2 and mode 2 goes to place 3.
    for (int i = 0, choice = 0; i < engineModes->size(); ++i, ++choice)
    {
        if (i == 2)
            timeStretchType.choices.entryAt (choice++).set (TimeStretchTypeListener::pitchSpeedType);

        timeStretchType.choices.entryAt (choice).set (engineModes->get (i)->getAsString());
    }

    // Set before the listener is made, because its constructor acts at once on the text it finds
    // here.
    timeStretchType.defaultValue.set (kelvaneProcMode->getDefaultValue()->getAsString());
    timeStretchTypeListener = std::make_unique<TimeStretchTypeListener> (timeStretchType.getParameter(), *kelvaneProcMode, resampler->getModeParameter());
    addOwn (timeStretchType.getParameterDef(), true);

    // The resampling mode under the names of the loop editor, in its order.
    timeEffectType = new TimeEffectTypeParameter ("timeEffectType", resampler->getModeParameter());
    auto effectChoices = ParameterTypes::intType().createValueList (timeEffectType.get(), hrbControllableAPI::choiceRole);

    // The order is that of the display, the numbers are the resampler's own. Mode 3 is not offered
    // here, as it belongs to "Pitch Speed" of the type above.
    for (const int mode : { 1, 2, 0 })
        effectChoices->addInt (mode);

    dynamic_cast<hrbControllableLib::AbstractDelegatingParameter&> (*timeEffectType).setChoicesOverride (effectChoices.get());
    addOwn (*timeEffectType, true);

    // These point at the atomics behind the three values, which the audio methods below load and
    // store directly. Those methods do not test for null, so none of them may run before this
    // point.
    triggerWord = trigger.getDirect();
    playingWord = playing.getDirect();
    samplesPlayedWord = samplesPlayedInLoop.getDirect();
    // Until now findLoopParameter answers null, so that a request during construction cannot fix
    // an incomplete parameter list.
    built = true;
}

VendrilLoop::~VendrilLoop()
{
    // Both objects listen to parameters of other members, so they go first, while those members
    // still exist.
    slicesForwarder.reset();
    timeStretchTypeListener.reset();
    resampler->getModeParameter().removeListener (sampleSource.get(), false);
}

void VendrilLoop::addOwn (hrbControllableAPI::ParameterDef& parameter, bool excludedFromState)
{
    getDispatchingControllable()->addParameter (&parameter, excludedFromState);
}

void VendrilLoop::buildTargets()
{
    // The chain's members in the order they joined, with the timeline after the EQ; then the
    // sequencers, the members of the pre-render chain and its two sequencers.
    for (auto* target : AudioSourceChain::getTargets())
    {
        // The end-of-loop event is the first target to join after the EQ, so putting the timeline
        // before it places it between the two.
        if (target == endOfLoop.get())
            targets.add (timeline.get());

        targets.add (target);
    }

    for (auto* sequencer : sequencers)
        targets.add (sequencer);

    auto& preRender = sampleSource->getPreRenderChain();
    targets.addArray (preRender.getTargets());
    targets.add (&preRender.getPitchSequencer());
    targets.add (&preRender.getFormantSequencer());
}

SliceSequencer* VendrilLoop::createSliceSequencer (SnapParameterFactory& snapFactory, hrbControllableAPI::Parameter& target)
{
    return new SliceSequencer (target, *getEventQueue(), snapFactory);
}

// Gives the XY value and the slices their ranges, lists both and picks the combiner by the name of
// the target parameter. For a name it does not know it returns null: the sequencer is then listed,
// but has no combiner and its events are not rebuilt. A new target therefore needs a branch here.
SliceSequencer* VendrilLoop::attachSliceCombiner (SliceSequencer& sequencer, double d, double lo, double hi, hrbControllableAPI::ParameterDef& xy,
                                                  hrbControllableAPI::Parameter* fine)
{
    if (xy.getMinimum()->isUndefined())
        setRange (xy, d, lo, hi);

    addOwn (xy);
    sequencers.add (&sequencer);

    auto& slices = sequencer.getSlicesParameter();
    // Both limits are cleared first, so that the new minimum never stands beside the old maximum
    // while setRange writes them one after the other.
    slices.getMinimum()->setUndefined();
    slices.getMaximum()->setUndefined();
    setRange (slices, d, lo, hi);

    auto& sliceValue = *slices.getValue();
    auto& xyValue = *xy.getValue();
    auto& target = sequencer.getTargetParameter();
    auto& targetValue = *target.getValue();
    auto* fineValue = fine != nullptr ? fine->getValue() : nullptr;
    const auto& name = target.getName();
    std::unique_ptr<FloatValueCombiner> combiner;

    // Only gain and the resampling ratio use the fine value. The resampling combiner also follows
    // the resampling mode and three tempos, the last of which setMasterBpmParameter can exchange
    // later.
    if (name == "gain")
        combiner = std::make_unique<MultiplyingValueCombiner> (sliceValue, xyValue, targetValue, fineValue);
    else if (name == "balance")
        combiner = std::make_unique<AddingValueCombiner> (sliceValue, xyValue, targetValue, nullptr);
    else if (name == "resamplingRatio" && fineValue != nullptr)
        combiner = std::make_unique<ResamplingValueCombiner> (
            sliceValue, xyValue, targetValue, *fineValue, resampler->getModeParameter(),
            juce::Array<hrbControllableAPI::Parameter*> { &sampleSource->getSourceBpmParameter(), &sampleSource->getRelativeBpmParameter(),
                                                          &sampleSource->getMasterBpmParameter() },
            *sampleSource);
    else if (name == "filterQ" || name == "filterFrequency" || name == "filterGain")
        combiner = std::make_unique<FilterValueCombiner> (sliceValue, xyValue, targetValue);
    else
        return nullptr;

    sequencer.setCombiner (std::move (combiner));
    sequencer.rebuildEvents();
    return &sequencer;
}

void VendrilLoop::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (playingWord->load (std::memory_order_relaxed))
    {
        // A release asked for by setReleasePending takes effect at a block's start: after 4410
        // samples played, the envelope is told to release from 4410. The trigger goes off before
        // the chain renders, so this same block already sees it off.
        if (releasePending.load() != 0)
        {
            envelope->setReleaseStart (samplesPlayedWord->load (std::memory_order_relaxed));
            releasePending.exchange (0);
            triggerWord->store (false, std::memory_order_relaxed);
        }

        MemorizingAudioChain::getNextAudioBlock (info);
        return;
    }

    info.clearActiveBufferRegion();
    const double loopBegin = begin.get();

    // A stopped loop whose time is already at its begin needs nothing but the silence.
    if (timeline->getCurrentTime() == loopBegin)
        return;

    // The end event does the return, so a stopped loop also takes over a pending range and sets
    // its sequencers to the begin, just as at a loop end.
    endOfLoop->run (nullptr);

    // Without a sample the event cannot move the time; the loop returns to its begin anyway.
    if (totalLength.get() <= 0)
        timeline->setCurrentTime (loopBegin);
}

void VendrilLoop::segmentRendered (int numSamples)
{
    // The single-shot end looks at this count to tell whether anything was played since the
    // trigger.
    samplesPlayedWord->fetch_add (numSamples, std::memory_order_relaxed);
}

void VendrilLoop::preroll (int numSamples)
{
    const int length = totalLength.get();

    if (length <= 0 || numSamples <= 0)
        return;

    // In a sample of 1000, position 100 with a pre-roll of 2300 goes back by 300: 100 - 300 + 1000
    // = 800. Adding the length matters because % keeps a negative sign in C++.
    const int position = (nextReadPosition.get() - numSamples % length + length) % length;
    nextReadPosition.set (position);
    // The count takes the whole pre-roll, not its remainder. It may go below 0 and is back at its
    // old value once the pre-roll has been replayed, so a single shot does not end during it.
    samplesPlayedWord->fetch_sub (numSamples, std::memory_order_relaxed);
}

void VendrilLoop::setEnvelopeTriggerState (int state, float velocity)
{
    // The velocity is published with the state, so that the block that sees the state sees it.
    requestedVelocity.store (velocity, std::memory_order_relaxed);
    requestedTriggerState.store (state, std::memory_order_release);
}

void VendrilLoop::forwardTriggerRequest()
{
    // The acquire pairs with the release in setEnvelopeTriggerState: whoever sees the state also
    // sees the velocity stored before it.
    int requested = requestedTriggerState.load (std::memory_order_acquire);
    const int current = triggerWord->load (std::memory_order_relaxed) ? 1 : 0;

    if (requested == current)
        return;

    // A request written meanwhile by the keyboard wins the exchange and is forwarded next block.
    if (! requestedTriggerState.compare_exchange_strong (requested, current, std::memory_order_acq_rel))
        return;

    // The request is already taken at this point, so without an engine it is dropped and not kept
    // for later.
    if (engine != nullptr)
        engine->trigger (getIndex(), requested != 0, requestedVelocity.load (std::memory_order_relaxed));
}

void VendrilLoop::setTriggerVelocity (float velocity)
{
    gainFineShortcut.set (velocity);
}

bool VendrilLoop::setReleasePending (bool pending)
{
    // The exchange returns whether a release was already pending, in one step with setting the new
    // state.
    return releasePending.exchange (pending ? 1 : 0) != 0;
}

void VendrilLoop::resetSamplesPlayed()
{
    samplesPlayedWord->store (0, std::memory_order_relaxed);
}

bool VendrilLoop::registerTrigger (bool on)
{
    // Without an engine there is no synchronisation point to wait for, so the loop starts at once.
    return engine == nullptr || engine->registerTrigger (*this, on);
}

void VendrilLoop::resyncForStart()
{
    if (engine != nullptr)
        engine->resyncLoops (this, nullptr);
}

int VendrilLoop::getIndex() const
{
    // A slot once found is kept, so the loop must not change its place in the engine's array
    // afterwards. A failed search is not kept: a loop asked before it joins the array can still be
    // found later.
    if (const int cached = cachedIndex.load (std::memory_order_relaxed); cached >= 0)
        return cached;

    if (engine == nullptr)
        return -1;

    const int found = engine->indexOfLoop (*this);

    if (found >= 0)
        cachedIndex.store (found, std::memory_order_relaxed);

    return found;
}

int VendrilLoop::getSamplesPlayedInLoop() const
{
    return samplesPlayedWord->load (std::memory_order_relaxed);
}

bool VendrilLoop::isPlaying() const
{
    return playingWord->load (std::memory_order_relaxed);
}

bool VendrilLoop::isActive() const
{
    // A stopped loop counts as active until its time is back at the begin, since getNextAudioBlock
    // still has to return it.
    return playingWord->load (std::memory_order_relaxed) || triggerWord->load (std::memory_order_relaxed) || timeline->getCurrentTime() != begin.get();
}

double VendrilLoop::getNextSnapTime (bool strictlyAfter)
{
    const double now = timeline->getCurrentTime();
    // One output sample of distance keeps a loop that stands on a grid time from getting that same
    // time as its next one.
    const double threshold = strictlyAfter ? now + timeline->getTimePerSample() : now;
    // The grid as one word, never the times list, which a mode change may be rebuilding.
    const int divisions = endOfLoop->getSnapGrid().getDivisions();

    for (int i = 0; divisions > 0 && i <= divisions; ++i)
    {
        const double h = SnapGrid::timeAt (i, divisions);

        if (strictlyAfter ? h > threshold : h >= threshold)
        {
            // When the loop ends first, playback goes on at its begin.
            const double e = end.get();
            // With grid times every 0.25, a range from 0.2 to 0.7 and the time at 0.6, the next
            // grid time is 0.75. The end at 0.7 comes first, so the answer is the begin, 0.2. An
            // end of 0 stands for the end of the sample and does not cut anything short.
            const double result = e > 0.0 && e <= h ? begin.get() : h;
            // The end of the sample is its start for a loop, so 1 is given as 0.
            return result == 1.0 ? 0.0 : result;
        }
    }

    // Reached without a grid, or when no grid time is left before the end; both give the start of
    // the sample.
    return 0.0;
}

double VendrilLoop::getPositionInBeats() const
{
    constexpr double engineRate = 44100.0;
    // Read positions count at 44100 per second here, whatever the output rate: 88200 at 120 bpm
    // are 88200 * 120 / 44100 / 60 = 4 beats.
    double beats = nextReadPosition.get() * sampleSource->getMasterBpm() / engineRate / 60.0;

    // In "Pitch Speed" the ratio changes the speed as well, so the same position at ratio 2 is 2
    // beats and not 4.
    if (resampler->getModeParameter().getValue()->getAsInt() == TimeStretchTypeListener::pitchSpeedMode)
        beats /= resampler->getRatioParameter().getValue()->getAsDouble();

    return beats;
}

hrbControllableAPI::Parameter* VendrilLoop::findLoopParameter (const juce::String& name)
{
    // The parameter list is made once, on the first request; not before the loop is complete.
    return built ? getDispatchingControllable()->getParameter (name) : nullptr;
}

// Cuts the loop off from its engine and lets it follow another tempo. From then on getIndex gives
// -1, registerTrigger starts at once and resyncForStart does nothing.
void VendrilLoop::setMasterBpmParameter (hrbControllableAPI::Parameter& masterBpm)
{
    engine = nullptr;
    cachedIndex.store (-1, std::memory_order_relaxed);

    auto* combiner = dynamic_cast<ResamplingValueCombiner*> (resamplingSequencer->getCombiner());
    // Fetched before the source gets the new parameter, because the combiner needs the old one to
    // know which of its tempo inputs to replace. Without that step the ratio would still follow
    // the former tempo.
    auto& previous = sampleSource->getMasterBpmParameter();
    sampleSource->setMasterBpmParameter (masterBpm);

    if (combiner != nullptr)
        combiner->replaceTempoInput (previous, masterBpm);
}

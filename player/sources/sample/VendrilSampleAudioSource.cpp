/*
 * Plays a loop's rendered sample from memory and keeps that rendering in step with the file name,
 * the tempos and the render settings. Changes raise "adjusting"; the timer waits for them to
 * settle, notes the key and stretch factor of the request and hands it to the sample manager. The
 * answer comes back through jobFinished and takeResult, which arm the replace event; its perform
 * swaps the buffer and lowers "rendering", which lets the timer ask again. The atomics let other
 * threads compare tempos without the lock that guards the sample and the keys.
 */
#include "player/sources/sample/VendrilSampleAudioSource.h"

#include "library/cache/SampleCacheKey.h"
#include "library/samples/VendrilSampleManager.h"
#include "player/settings/RelativeBpmConverter.h"
#include "player/sources/sample/SampleFileName.h"
#include "player/sources/stretch/KelvaneEngineFactory.h"

#include <cmath>

namespace hrbControllableAudio
{
using hrbControllableLib::ParameterTypes;

namespace
{
/** The relative tempo factors offered: a quarter to four times the master tempo. */
constexpr double relativeBpmChoices[] = { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 };
} // namespace

VendrilSampleAudioSource::VendrilSampleAudioSource (LoopSampleHost& owningLoop, const LoopSampleServices& services)
    : VendrilSampleAudioSource (owningLoop, services, KelvaneEngineFactory::getInstance())
{
}

VendrilSampleAudioSource::VendrilSampleAudioSource (LoopSampleHost& owningLoop, const LoopSampleServices& services,
                                                    StretchEngineFactory& engineFactory)
    : loop (owningLoop),
      sampleManager (services.sampleManager),
      chain (new VendrilLoopPreRenderChain (owningLoop, services.snapFactory, services.masterBpm, engineFactory)),
      masterBpm (&services.masterBpm),
      outputBpm (&services.outputBpm),
      masterView (*services.masterBpm.getValue()),
      reverse (*ParameterTypes::boolType().createParameter ("reverse")),
      globalReverse (*ParameterTypes::boolType().createParameter ("globalReverse")),
      loading (*ParameterTypes::boolType().createParameter ("loading")),
      fileName (*ParameterTypes::stringType().createParameter ("fileName"))
{
    job = new VendrilLoopPreRenderJob (this, *chain);
    replaceEvent = new ReplaceSampleEvent (*this, loop, sampleManager.getPreparationThread());

    reverse.defaultValue.set (false);
    addParameter (&reverse.getParameterDef(), true);
    globalReverse.defaultValue.set (false);
    addParameter (&globalReverse.getParameterDef());
    sourceBpm.defaultValue.set (0.0);
    addParameter (&sourceBpm.getParameterDef());

    relativeBpm.minimum.set (relativeBpmChoices[0]);
    relativeBpm.maximum.set (relativeBpmChoices[std::size (relativeBpmChoices) - 1]);
    relativeBpm.defaultValue.set (1.0);
    for (const double choice : relativeBpmChoices)
        relativeBpm.getParameterDef().getChoices()->addDouble (choice);
    relativeBpm.getParameterDef().setValueConverter (new RelativeBpmConverter (*outputBpm));
    addParameter (&relativeBpm.getParameterDef());

    loading.defaultValue.set (false);
    addParameter (&loading.getParameterDef(), true);

    // The render settings are the pre-render chain's; the loop shows them here.
    auto& timeStretch = chain->getTimeStretchSource();
    stretchSource = &timeStretch.getStretchFactorParameter();
    adjustingSource = &chain->getAdjustingParameter();
    auto forward = [this] (hrbControllableAPI::ParameterDef& original, bool excluded) {
        auto copy = original.createForwardingCopy (original.getName(), nullptr);
        addParameter (copy.get(), excluded);
        return copy;
    };
    forward (timeStretch.getStretchFactorParameter(), true);
    forward (timeStretch.getPitchFactorParameter(), true);
    auto pitchXy = forward (chain->getPitchSemitonesXyParameter(), false);
    for (int semitone = -12; semitone <= 12; ++semitone)
        pitchXy->getChoices()->addDouble (semitone);
    pitchXy->getValue()->setFromDouble (0.0);
    forward (chain->getPitchSemitonesFineParameter(), false);
    forward (chain->getFormantFactorXyParameter(), false);
    forward (chain->getAdjustingParameter(), true);
    forward (chain->getRenderingParameter(), true);

    addParameter (&fileName.getParameterDef());

    // The views read and write the chain's own values, so lowering "rendering" or "adjusting" here
    // lowers it for the chain as well.
    renderingView.rebind (*chain->getRenderingParameter().getValue());
    adjustingView.rebind (*adjustingSource->getValue());

    stretchSource->addListener (this, true);
    fileName.getParameter().addListener (this, true);
    adjustingSource->addListener (this, true);
    for (auto* parameter : { &relativeBpm.getParameter(), &sourceBpm.getParameter(), masterBpm.get(), outputBpm.get() })
        parameter->addListener (this, false);

    startTimer (PlayerLimits::settleTimerMilliseconds);
}

VendrilSampleAudioSource::~VendrilSampleAudioSource()
{
    stopTimer();
    stretchSource->removeListener (this, true);
    fileName.getParameter().removeListener (this, true);
    adjustingSource->removeListener (this, true);
    for (auto* parameter : { &relativeBpm.getParameter(), &sourceBpm.getParameter(), masterBpm.get(), outputBpm.get() })
        parameter->removeListener (this, false);

    // The base class may still point into the sample's buffer, and currentSample is destroyed
    // before the base class is, so the pointer has to go first.
    const juce::ScopedLock hold (getLock());
    switchBuffer (nullptr, false);
}

PreparedSample::Ptr VendrilSampleAudioSource::getPreparedSample()
{
    const juce::ScopedLock hold (getLock());
    return currentSample;
}

PreparedSample::Ptr VendrilSampleAudioSource::takeCurrentSample() noexcept
{
    auto taken = std::move (currentSample);
    currentSample = nullptr;
    selectBuffer();
    return taken;
}

void VendrilSampleAudioSource::setCurrentSample (PreparedSample::Ptr sample) noexcept
{
    currentSample = std::move (sample);
    selectBuffer();
}

void VendrilSampleAudioSource::setCurrentResult (PreparedSample::Ptr sample) noexcept
{
    setCurrentSample (std::move (sample));
    // Putting an old sample back goes through setCurrentSample instead and leaves both factors
    // alone, so that the armed rendering keeps counting.
    currentStretch.store (resultStretch);
    armedStretch.store (noArmedStretch);
}

bool VendrilSampleAudioSource::isRenderedForTheTempo() noexcept
{
    const double wanted = computeStretchFactor();
    // A rendered factor of 0 fits every tempo. Otherwise, a sample of tempo 120 rendered at master
    // 120 has factor 1.0; at master 125 the wanted factor is 0.96, off by 0.04 and far above the
    // tolerance, which only absorbs rounding.
    const auto fits = [wanted] (double rendered) { return rendered == 0.0 || std::abs (rendered - wanted) <= 1.0e-9 * rendered; };
    const double armed = armedStretch.load();
    return fits (currentStretch.load()) || (armed != noArmedStretch && fits (armed));
}

void VendrilSampleAudioSource::selectBuffer() noexcept
{
    // Reversed when exactly one of the two flags is set; with both set they cancel out and the
    // sample plays forward.
    if (currentSample == nullptr)
        switchBuffer (nullptr, false);
    else
        switchBuffer (&currentSample->getForwardBuffer(),
                      reverse.getDirect()->load (std::memory_order_relaxed) != globalReverse.getDirect()->load (std::memory_order_relaxed));
}

void VendrilSampleAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The lock is held over the whole block: a replacement performed on another thread must not
    // let the buffer being read go.
    const juce::ScopedLock hold (getLock());
    // Chosen anew for each block, so a change of "reverse" or "globalReverse" is heard from the
    // next block on without a listener.
    selectBuffer();
    MemoryAudioSource::getNextAudioBlock (info);
}

double VendrilSampleAudioSource::computeStretchFactor()
{
    const double source = sourceBpm.getDirect()->load (std::memory_order_relaxed);
    const double master = masterView.get();
    const double relative = relativeBpm.getDirect()->load (std::memory_order_relaxed);
    // For example, 90 / 120 / 1.5 = 0.5. A source tempo of 0, which fileNameChanged sets for
    // single shots and for names without a tempo, gives 1, so those are not stretched.
    return source > 0.0 && master > 0.0 && relative > 0.0 ? source / master / relative : 1.0;
}

bool VendrilSampleAudioSource::isPitchSpeed()
{
    auto* mode = loop.findLoopParameter (loopParameterNames::resamplingMode);
    return mode != nullptr && mode->getValue()->getAsInt() == ResamplingValueCombiner::pitchSpeedMode;
}

void VendrilSampleAudioSource::updateStretchFactor()
{
    const double stretch = isPitchSpeed() ? 1.0 : computeStretchFactor();
    auto& value = *stretchSource->getValue();
    // A write is heard by parameterChanged, which raises "adjusting"; skipping an equal value
    // saves a needless rendering, as when source and master tempo both double.
    if (value.getAsDouble() != stretch)
        value.setFromDouble (stretch);
}

void VendrilSampleAudioSource::setAdjusting()
{
    adjustingView.set (true);
}

void VendrilSampleAudioSource::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter == &fileName.getParameter())
    {
        fileNameChanged();
        return;
    }

    if (parameter == stretchSource)
    {
        // The preparation thread writes the stretch while it renders; that is no new setting.
        if (juce::Thread::getCurrentThreadId() != sampleManager.getPreparationThread().getThreadId())
            setAdjusting();
        return;
    }

    if (parameter == adjustingSource)
    {
        lastAdjustTime.store (juce::Time::getMillisecondCounter());
        return;
    }

    // The resampling mode is the loop's parameter, so it is recognised by name rather than by
    // pointer. The output tempo affects what "relativeBpm" shows, not the stretch.
    const bool tempo = parameter == &sourceBpm.getParameter() || parameter == masterBpm;
    if (tempo || parameter == &relativeBpm.getParameter() || parameter->getName() == loopParameterNames::resamplingMode)
        updateStretchFactor();

    // The tempo "relativeBpm" shows depends on these.
    if (tempo || parameter == outputBpm)
        relativeBpm.getParameter().notifyListeners (false);
}

void VendrilSampleAudioSource::fileNameChanged()
{
    const auto name = fileName.get();
    singleShot.store (SampleFileName::isSingleShot (name));

    if (name.isEmpty())
    {
        chain->installPreparedSample ({}, nullptr);
        // The job's result stays the preparation thread's: a rendering still running there ends in
        // jobFinished, which lets it go.
        takeResult (nullptr);
        return;
    }

    const auto key = makeSampleCacheKey (name, chain->describeRenderSettings());
    {
        const juce::ScopedLock hold (getLock());
        // The rendering for this name and these settings is already playing or armed, so setting
        // the same name again starts nothing. takeResult writes the key on the preparation thread,
        // hence the lock.
        if (key == resultKey)
        {
            loading.set (false);
            return;
        }
    }

    const bool shot = singleShot.load();
    if (auto* loopingEnabled = loop.findLoopParameter (loopParameterNames::loopingEnabled))
    {
        loopingEnabled->getDefaultValue()->setFromBool (! shot);
        loopingEnabled->getValue()->setFromBool (! shot);
    }
    getParameter ("sourceLooping")->getValue()->setFromBool (! shot);

    // "drum_120_a.wav" gives 120, read from character 5 on. If the master tempo is still 0 it
    // becomes 120 too, and with a relative tempo of 1 the first loop plays unstretched. A single
    // shot leaves the master tempo alone.
    const double tempo = SampleFileName::tempoFromFileName (name);
    if (tempo > 0.0 && ! shot)
    {
        if (sourceBpm.get() != tempo)
            sourceBpm.set (tempo);
        // The first loop loaded sets the master tempo.
        if (masterView.get() == 0.0)
            masterBpm->getValue()->setFromDouble (tempo);
    }
    else
    {
        sourceBpm.set (0.0);
    }

    // Needed although a changed stretch factor raises it as well: a new file with the same tempo
    // leaves the factor as it was, and nothing else here would ask for its rendering.
    setAdjusting();
}

void VendrilSampleAudioSource::timerCallback()
{
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967280 to
    // 10 it is 26. While "loading" or "rendering" is set, "adjusting" stays up, so a later tick
    // picks the change up.
    if (! adjustingView.get() || juce::Time::getMillisecondCounter() - lastAdjustTime.load() <= static_cast<juce::uint32> (PlayerLimits::settleMilliseconds)
        || loading.get() || renderingView.get())
        return;

    // Lowered before the settings are read, so a change made from here on raises it again and
    // leads to another request.
    adjustingView.set (false);
    const auto name = fileName.get();
    if (name.isEmpty())
        return;

    // Raised before the request: the result may arrive on the preparation thread at once, and
    // raising it afterwards could undo the lowering and keep the timer from asking again.
    renderingView.set (true);
    {
        const juce::ScopedLock hold (getLock());
        // The factor first: the key names it too, and a factor written in between makes the key
        // the newer one, whose rendering then counts as the older one's until the next request
        // (which that write asks for) replaces it; never the other way round. A Pitch-Speed loop's
        // rendering is the same at every tempo.
        requestedStretch = isPitchSpeed() ? 0.0 : chain->getStretchFactor();
        requestedKey = makeSampleCacheKey (name, chain->describeRenderSettings());
    }
    sampleManager.requestSample (name, job, this);
}

void VendrilSampleAudioSource::jobFinished (PreparedSample::Ptr sample, int result)
{
    if (result == VendrilLoopPreRenderJob::superseded)
    {
        // The settings changed while the chain rendered: the current sample plays on, and the
        // rendering of the new settings is asked for once they have settled.
        loading.set (false);
        clearRendering();
        setAdjusting();
    }
    else
    {
        takeResult (std::move (sample));
    }
    job->dropResult();
}

void VendrilSampleAudioSource::takeResult (PreparedSample::Ptr sample)
{
    {
        const juce::ScopedLock hold (getLock());
        // A null result clears the key, so that the failed request is not recorded as the one
        // playing.
        resultKey = sample != nullptr ? requestedKey : juce::String();
        resultStretch = sample != nullptr ? requestedStretch : 0.0;
        // Before arming: the replacement, at once or later, marks it taken.
        armedStretch.store (resultStretch);
        replaceEvent->arm (std::move (sample));
        // An idle loop or a source of length 0 has nothing playing to interrupt, so the swap need
        // not wait for the snap. perform takes the same lock again, which juce::CriticalSection
        // allows on one thread. Otherwise the timeline or a change of "playing" performs it later.
        if (! replaceEvent->isLoopActive() || getTotalLength() == 0)
            replaceEvent->perform();
    }

    loading.set (false);
}

void VendrilSampleAudioSource::setMasterBpmParameter (hrbControllableAPI::Parameter& tempo)
{
    // Taken off while masterBpm still names the old parameter, since the next line forgets it. The
    // view and the chain move along, so that they all compute with the same tempo.
    masterBpm->removeListener (this, false);
    masterBpm = &tempo;
    masterView.rebind (*tempo.getValue());
    chain->setMasterBpmParameter (tempo);
    tempo.addListener (this, false);
}
} // namespace hrbControllableAudio

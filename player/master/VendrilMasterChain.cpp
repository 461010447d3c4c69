#include "player/master/VendrilMasterChain.h"

#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "player/loop/VendrilLoop.h"
#include "player/master/MasterEngineServices.h"
#include "player/settings/OutputBpmConverter.h"

#include <cmath>

using hrbControllableLib::ParameterTypes;

namespace
{
hrbControllableAPI::ParameterDefPtr newBool (const char* name)
{
    return ParameterTypes::boolType().createParameter (name);
}

void setBpmRange (hrbControllableHandle::FloatParamDefHandle& bpm, double value)
{
    bpm.value.set (value);
    bpm.minimum.set (MasterTempo::minimumBpm);
    bpm.maximum.set (MasterTempo::maximumBpm);
}
} // namespace

VendrilMasterChain::VendrilMasterChain (MasterEngineServices& owner, hrbControllableAudio::AudioSourceProvider& loopMixer)
    : engine (owner),
      triggerPlayMode (*newBool ("triggerPlayMode")),
      triggerPlayModeAvailable (*newBool ("triggerPlayModeAvailable")),
      renderTrigger (*newBool ("renderTrigger")),
      timeline (new VendrilMasterTimeline (outputBpm.getParameter(), triggerPlayMode.getParameter())),
      stretcher (new hrbControllableAudio::KelvaneAudioSource (true)),
      limiter (new hrbControllableAudio::BlockSizeLimitingSource()),
      gain (new hrbControllableAudio::GainAudioSource()),
      stretchFactor (*stretcher->getParameter ("stretchFactor")->getValue()),
      readAhead (*stretcher->getParameter ("kelvaneReadAhead")->getValue()),
      settings (VendrilSettings::getInstance()),
      stretchingSetting (settings->getEnableMasterRealtimeStretchingParameter()),
      stretching (*stretchingSetting->getValue())
{
    createEventDispatch (*new hrbControllableLib::ForwardToFirstStrategy(), timeline.get());
    setRootProvider (loopMixer);

    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Pro");
    appendProvider (*stretcher);

    limiter->getMaxBlockSizeParameter().getValue()->setFromInt (limitedBlockSize);
    appendProvider (*limiter);

    gain->getParameter ("detectClipping")->getValue()->setFromBool (true);
    gain->getParameter ("gain")->getMinimum()->setFromDouble (minimumGain);
    appendAudioSource (*gain, false);

    // The own parameters lead the chain's list: the forwarded names are added when it is first
    // asked for its parameters, after construction.
    auto& own = *getDispatchingControllable();
    own.addParameter (&triggerPlayMode.getParameterDef(), true);
    triggerPlayMode.getParameter().addListener (this, false);
    triggerPlayModeAvailable.defaultValue.set (true);
    own.addParameter (&triggerPlayModeAvailable.getParameterDef(), true);
    setBpmRange (masterBpm, 0.0);
    masterBpm.getParameter().addListener (this, true);
    own.addParameter (&masterBpm.getParameterDef());
    setBpmRange (outputBpm, masterBpm.value.get());
    outputBpm.getParameter().addListener (this, true);
    outputBpm.getParameterDef().setValueConverter (new OutputBpmConverter());
    own.addParameter (&outputBpm.getParameterDef());
    renderTrigger.getParameter().addListener (this, true);
    own.addParameter (&renderTrigger.getParameterDef());

    stretchingSetting->addListener (this, false);

    sync = new TriggerSyncMasterSource (triggerPlayMode.getParameter(), engine.getLoops(), engine.getNumLoopSlots(), masterBpm.getParameter(), engine.getSnapParameterFactory());
    appendProvider (*sync);

    crossfade.clear();
    flushRender.clear();
}

VendrilMasterChain::~VendrilMasterChain()
{
    for (auto* parameter : { &masterBpm.getParameter(), &outputBpm.getParameter(), &renderTrigger.getParameter() })
        parameter->removeListener (this, true);

    triggerPlayMode.getParameter().removeListener (this, false);
    stretchingSetting->removeListener (this, false);
}

void VendrilMasterChain::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    auto* changed = parameter.get();

    if (changed == &masterBpm.getParameter() || changed == &outputBpm.getParameter())
        applyTempoRules();
    else if (changed == &renderTrigger.getParameter())
    {
        if (renderTrigger.value.get())
            commit();
    }
    else if (changed == stretchingSetting.get())
    {
        if (! stretching.get())
            commit();
    }
    else if (changed == &triggerPlayMode.getParameter() && ! triggerPlayMode.value.get())
        requests.post (MasterRequestQueue::Request::switchTriggersOff);
}

void VendrilMasterChain::applyTempoRules()
{
    const double m = masterBpm.value.get(), o = outputBpm.value.get();

    // An unknown tempo takes the known one; the write runs these rules again.
    if (m != 0.0 && o == 0.0)
    {
        MasterTempo::write (outputBpm.getParameter(), m);
        return;
    }

    if (m == 0.0 && o != 0.0)
    {
        MasterTempo::write (masterBpm.getParameter(), o);
        return;
    }

    if (stretching.get())
        stretchFactor.set (MasterTempo::stretchFactor (m, o));
    else
        commit();
}

void VendrilMasterChain::commit()
{
    const double m = masterBpm.value.get(), o = outputBpm.value.get();

    // The loops stop on the audio thread; the new master tempo makes them render anew.
    if (o != m)
    {
        requests.post (MasterRequestQueue::Request::commit);
        MasterTempo::write (masterBpm.getParameter(), o);
    }

    renderTrigger.value.set (false);
}

void VendrilMasterChain::handle (MasterRequestQueue::Request request)
{
    if (request == MasterRequestQueue::Request::commit)
    {
        // The commit made the tempos equal; a tempo written since (a host tempo in the same host
        // block) has already set the factor it needs, which must stay.
        engine.stopLoopsWithoutResync();
        stretchFactor.set (stretching.get() ? MasterTempo::stretchFactor (masterBpm.value.get(), outputBpm.value.get()) : 1.0);
        return;
    }

    for (int slot = 0; slot < engine.getNumLoopSlots(); ++slot)
        engine.trigger (slot, false, 1.0f);
}

void VendrilMasterChain::applyPendingRequests()
{
    requests.drain ([this] (MasterRequestQueue::Request request) { handle (request); });
}

void VendrilMasterChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    applyPendingRequests();

    for (auto* loop : engine.getLoops())
        loop->forwardTriggerRequest();

    leaveStretchingWhenNeutral();
    AudioSourceChain::getNextAudioBlock (info);
    sync->checkMissedSnap (*timeline);
    mixCrossfade (*info.buffer, info.startSample, info.numSamples);
}

void VendrilMasterChain::leaveStretchingWhenNeutral()
{
    const bool bypassing = stretcher->hasNeutralFactors();

    // From this block on the loops reach the output directly. What the stretcher read ahead is
    // played again by the loops, as after a trigger, with its drained output fading out under
    // them; a reset also drops what it holds below a whole sample, which would otherwise play
    // when stretching resumes.
    if (bypassing && ! stretcherBypassed)
    {
        engine.resyncLoops (nullptr, nullptr);
        stretcher->reset();
    }

    // The stretcher keeps to this for the whole block: factors that turn neutral during it (a
    // tempo written on another thread) take it to its bypass with the next block, after the
    // re-sync above, never with what it holds ahead left behind.
    stretcherBypassed = bypassing;
    stretcher->setBypassWhenNeutral (bypassing);
}

void VendrilMasterChain::mixCrossfade (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    if (crossfadeRemaining <= 0)
        return;

    const int n = juce::jmin (crossfadeRemaining, numSamples);
    const int from = crossfadeLength - crossfadeRemaining;
    const auto length = static_cast<float> (crossfadeLength);

    for (int channel = 0; channel < juce::jmin (2, buffer.getNumChannels()); ++channel)
    {
        buffer.applyGainRamp (channel, start, n, static_cast<float> (from) / length, static_cast<float> (from + n) / length);
        buffer.addFrom (channel, start, crossfade, channel, from, n);
    }

    crossfadeRemaining -= n;
}

int VendrilMasterChain::heldAhead() const
{
    // nearbyint rounds a half to even in the default rounding mode.
    return static_cast<int> (std::nearbyint (readAhead.get()));
}

int VendrilMasterChain::flushReadAhead()
{
    int held = heldAhead();

    if (held <= 0)
        return held;

    // The stretcher drains what it holds, fed silence, through the rest of the chain. Keys, the
    // waiting requests and the events stay for the next block and the master timeline does not
    // move. Those are the only ways to a re-sync (the loops, the mixer and the prelisten only
    // post trigger requests for the next block), so no flush starts inside this one.
    stretcher->setFeedSilence (true);
    sync->getNextAudioBlock (juce::AudioSourceChannelInfo (&flushRender, 0, crossfadeLength));
    stretcher->setFeedSilence (false);

    // A crossfade still under way belongs to the drained output, then the whole fades out.
    mixCrossfade (flushRender, 0, crossfadeLength);

    for (int channel = 0; channel < 2; ++channel)
        flushRender.applyGainRamp (channel, 0, crossfadeLength, 1.0f, 0.0f);

    std::swap (crossfade, flushRender);
    crossfadeRemaining = crossfadeLength;

    held = heldAhead();
    stretcher->reset();
    return held;
}

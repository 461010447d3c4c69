#include "player/master/VendrilMasterChain.h"

#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "framework/lib/parameters/ParameterTypes.h"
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
    bpm.minimum.set (VendrilMasterChain::minimumBpm);
    bpm.maximum.set (VendrilMasterChain::maximumBpm);
}
} // namespace

VendrilMasterChain::VendrilMasterChain (hrbControllableAudio::AudioSourceProvider& loopMixer, const juce::ReferenceCountedArray<VendrilLoop>& engineLoops)
    : loops (engineLoops),
      triggerPlayMode (*newBool ("triggerPlayMode")),
      triggerPlayModeAvailable (*newBool ("triggerPlayModeAvailable")),
      renderTrigger (*newBool ("renderTrigger")),
      stretcher (new hrbControllableAudio::KelvaneAudioSource (true)),
      limiter (new hrbControllableAudio::BlockSizeLimitingSource()),
      gain (new hrbControllableAudio::GainAudioSource()),
      readAhead (*stretcher->getParameter ("kelvaneReadAhead")->getValue())
{
    createEventDispatch (*new hrbControllableLib::ForwardToFirstStrategy(), nullptr);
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
    triggerPlayModeAvailable.defaultValue.set (true);
    own.addParameter (&triggerPlayModeAvailable.getParameterDef(), true);
    setBpmRange (masterBpm, 0.0);
    own.addParameter (&masterBpm.getParameterDef());
    setBpmRange (outputBpm, masterBpm.value.get());
    outputBpm.getParameterDef().setValueConverter (new OutputBpmConverter());
    own.addParameter (&outputBpm.getParameterDef());
    own.addParameter (&renderTrigger.getParameterDef());
}

VendrilMasterChain::~VendrilMasterChain() = default;

void VendrilMasterChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    for (int slot = 0; slot < loops.size(); ++slot)
        loops.getObjectPointerUnchecked (slot)->forwardTriggerRequest();

    AudioSourceChain::getNextAudioBlock (info);
}

int VendrilMasterChain::flushReadAhead()
{
    const int held = static_cast<int> (std::nearbyint (readAhead.get()));

    if (held > 0)
        stretcher->reset();

    return held;
}

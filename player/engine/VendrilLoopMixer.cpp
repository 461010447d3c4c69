/*
 * Sums the engine's loops and the prelisten into the output, one source at a time through a shared
 * stereo scratch. prepareToPlay has to come first: while scratchCapacity is 0, before that call
 * and after releaseResources, a block is only cleared. getNextAudioBlock notes the master position
 * once and cuts the block into pieces; renderPiece has each source fill the scratch, and
 * addScratch adds it to the channels that busChannel picks.
 */
#include "player/engine/VendrilLoopMixer.h"

#include "player/engine/VendrilEngine.h"

namespace
{
constexpr int stereo = 2;
}

VendrilLoopMixer::VendrilLoopMixer (VendrilEngine& owner) : engine (owner), scratch (stereo, 0)
{
    const auto settings = VendrilSettings::getInstance();
    prelistenLevel.rebind (*settings->getPrelistenLevelParameter()->getValue());
    prelistenBus.rebind (*settings->getPrelistenOutputBusParameter()->getValue());
}

void VendrilLoopMixer::bindMasterTempo (hrbControllableAPI::Parameter& masterBpm)
{
    masterTempo.rebind (*masterBpm.getValue());
}

void VendrilLoopMixer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // An expected block of 128 still gets a capacity of 512, because the master stretcher may pull
    // that many samples at once.
    scratchCapacity = juce::jmax (samplesPerBlockExpected, largestStretcherPull);
    scratch.setSize (stereo, scratchCapacity);

    const auto& loops = engine.getLoops();

    for (int slot = loops.size(); --slot >= 0;)
        loops.getObjectPointerUnchecked (slot)->prepareToPlay (samplesPerBlockExpected, sampleRate);

    engine.getPrelistenChain().prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void VendrilLoopMixer::releaseResources()
{
    const auto& loops = engine.getLoops();

    for (int slot = loops.size(); --slot >= 0;)
        loops.getObjectPointerUnchecked (slot)->releaseResources();

    engine.getPrelistenChain().releaseResources();
    scratch.setSize (stereo, 0);
    scratchCapacity = 0;
}

void VendrilLoopMixer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();

    // The output is already silent here; going on would never end, since done would advance by 0.
    if (scratchCapacity == 0)
        return;

    // Taken before the loops move on, so that a prelisten re-aligned in this block starts where
    // the master stood when the block began.
    masterPosition = firstSyncedLoopPosition();

    // With a capacity of 512, a block of 1200 samples is rendered as 512, 512 and 176.
    for (int done = 0; done < info.numSamples; done += scratchCapacity)
        renderPiece (*info.buffer, info.startSample + done, juce::jmin (scratchCapacity, info.numSamples - done));
}

double VendrilLoopMixer::firstSyncedLoopPosition() const
{
    if (masterTempo.get() <= 0.0)
        return 0.0;

    const auto* first = engine.getMasterChain().getTriggerSync().getFirstSyncedLoop();
    return first != nullptr ? first->getPositionInBeats() : 0.0;
}

void VendrilLoopMixer::renderPiece (juce::AudioBuffer<float>& output, int start, int numSamples)
{
    // The last argument keeps the allocated memory when the size shrinks; a piece never exceeds
    // the capacity, so nothing is allocated.
    scratch.setSize (stereo, numSamples, false, false, true);
    const juce::AudioSourceChannelInfo into (&scratch, 0, numSamples);
    const auto& loops = engine.getLoops();

    for (int slot = 0; slot < loops.size(); ++slot)
    {
        auto* loop = loops.getObjectPointerUnchecked (slot);

        // An inactive loop must skip the add too: the scratch may still hold the previous loop's
        // audio, which would be summed twice.
        if (! loop->isActive())
            continue;

        loop->getNextAudioBlock (into);
        addScratch (output, start, numSamples, engine.getOutputBus (slot), 1.0f);
    }

    engine.getPrelistenChain().renderNextBlock (into, *this);
    addScratch (output, start, numSamples, prelistenBus.get(), static_cast<float> (prelistenLevel.get()));
}

void VendrilLoopMixer::addScratch (juce::AudioBuffer<float>& output, int start, int numSamples, int bus, float gain)
{
    const int numOutputChannels = output.getNumChannels();

    for (int i = 0; i < stereo; ++i)
        if (const int channel = busChannel (i, bus, engine.multipleOutputsActive(), engine.getNumOutputBuses(), numOutputChannels);
            channel < numOutputChannels)
            output.addFrom (channel, start, scratch, i, 0, numSamples, gain);
}

int VendrilLoopMixer::busChannel (int i, int bus, bool multipleOutputs, int busCount, int numOutputChannels) noexcept
{
    // Both channels of the bus must exist: bus 2 needs channels 4 and 5, so on an output of 5
    // channels 2 * 2 + 1 < 5 fails and channels 0 and 1 are used.
    const bool usable = multipleOutputs && juce::isPositiveAndBelow (bus, busCount) && stereo * bus + 1 < numOutputChannels;
    return usable ? i + stereo * bus : i;
}

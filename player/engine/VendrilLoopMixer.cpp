#include "player/engine/VendrilLoopMixer.h"

#include "player/engine/VendrilEngine.h"

namespace
{
constexpr int stereo = 2;
}

VendrilLoopMixer::VendrilLoopMixer (VendrilEngine& owner) : engine (owner), scratch (stereo, 0)
{
}

void VendrilLoopMixer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    scratchCapacity = juce::jmax (samplesPerBlockExpected, largestStretcherPull);
    scratch.setSize (stereo, scratchCapacity);

    const auto& loops = engine.getLoops();

    for (int slot = loops.size(); --slot >= 0;)
        loops.getObjectPointerUnchecked (slot)->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void VendrilLoopMixer::releaseResources()
{
    const auto& loops = engine.getLoops();

    for (int slot = loops.size(); --slot >= 0;)
        loops.getObjectPointerUnchecked (slot)->releaseResources();

    scratch.setSize (stereo, 0);
    scratchCapacity = 0;
}

void VendrilLoopMixer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();

    if (scratchCapacity == 0)
        return;

    for (int done = 0; done < info.numSamples; done += scratchCapacity)
        renderPiece (*info.buffer, info.startSample + done, juce::jmin (scratchCapacity, info.numSamples - done));
}

void VendrilLoopMixer::renderPiece (juce::AudioBuffer<float>& output, int start, int numSamples)
{
    scratch.setSize (stereo, numSamples, false, false, true);
    const juce::AudioSourceChannelInfo into (&scratch, 0, numSamples);
    const bool multiple = engine.multipleOutputsActive();
    const int busCount = engine.getNumOutputBuses();
    const int numOutputChannels = output.getNumChannels();

    const auto& loops = engine.getLoops();

    for (int slot = 0; slot < loops.size(); ++slot)
    {
        auto* loop = loops.getObjectPointerUnchecked (slot);

        if (! loop->isActive())
            continue;

        loop->getNextAudioBlock (into);
        const int bus = engine.getOutputBus (slot);

        for (int i = 0; i < stereo; ++i)
            if (const int channel = busChannel (i, bus, multiple, busCount, numOutputChannels); channel < numOutputChannels)
                output.addFrom (channel, start, scratch, i, 0, numSamples);
    }
}

int VendrilLoopMixer::busChannel (int i, int bus, bool multipleOutputs, int busCount, int numOutputChannels) noexcept
{
    const bool usable = multipleOutputs && juce::isPositiveAndBelow (bus, busCount) && stereo * bus + 1 < numOutputChannels;
    return usable ? i + stereo * bus : i;
}

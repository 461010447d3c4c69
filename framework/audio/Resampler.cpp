#include "framework/audio/Resampler.h"

#include <utility>

#include "framework/audio/AudioLimits.h"
#include "framework/lib/converters/LogarithmicValueModifier.h"
#include "framework/lib/parameters/ParameterTypes.h"

namespace hrbControllableAudio
{
using hrbControllableLib::ParameterTypes;

namespace
{
/** The resampling source prepares its input at its own rate times the ratio and with its block
    times the ratio. Preparing it, with the largest ratio set, at the rate divided by that ratio
    hands the input the real rate and a block of inputBlockSize, and sizes the source's buffer for
    the inputBlockSize / largestRatio samples a block at the largest ratio may ask for. */
void prepareAtInputRate (LinearResamplingSource& source, int inputBlockSize, double sampleRate, double largestRatio)
{
    const double current = source.getResamplingRatio();
    source.setResamplingRatio (largestRatio);
    source.prepareToPlay (juce::roundToInt (inputBlockSize / largestRatio), sampleRate / largestRatio);
    source.setResamplingRatio (current);
}
} // namespace

Resampler::Resampler()
    : ratio (ParameterTypes::floatType().createParameter ("resamplingRatio"))
{
    ratio->getDefaultValue()->setFromDouble (1.0);
    ratio->getValue()->setFromDouble (1.0);
    ratio->getMinimum()->setFromDouble (0.03125);
    ratio->getMaximum()->setFromDouble (32.0);

    for (double choice : { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 })
        ratio->getChoices()->addDouble (choice);

    addParameter (ratio.get());
    ratioShortcut.rebind (*ratio->getValue());

    linear = ratio->createForwardingCopy ("resamplingLinear", nullptr);
    linear->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (32.0, 1.0, 1.0));
    addParameter (linear.get(), true);
}

Resampler::~Resampler() = default;

void Resampler::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    auto* source = newInput != nullptr ? newInput->getAudioSource() : nullptr;

    if (source != nullptr && source == boundInput)
        return;

    std::unique_ptr<LinearResamplingSource> replacement;

    if (source != nullptr)
    {
        const double currentRatio = resampling != nullptr ? resampling->getResamplingRatio() : 1.0;
        replacement = std::make_unique<LinearResamplingSource> (*source, limits::resamplerChannels);
        replacement->setResamplingRatio (currentRatio);
        prepareAtInputRate (*replacement, limits::resamplerPrepareBlockSize, limits::resamplerPrepareSampleRate,
                            ratio->getMaximum()->getAsDouble());
    }

    {
        const juce::ScopedLock sl (lock);
        std::swap (resampling, replacement);
        boundInput = source;
    }
}

void Resampler::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (lock);

    if (resampling == nullptr)
        return;

    // Sized for the largest ratio, so that no later ratio makes a block grow the buffer.
    const double largest = ratio->getMaximum()->getAsDouble();
    prepareAtInputRate (*resampling, juce::roundToInt (samplesPerBlockExpected * largest), sampleRate, largest);
}

void Resampler::releaseResources()
{
    const juce::ScopedLock sl (lock);

    if (resampling != nullptr)
        resampling->releaseResources();
}

void Resampler::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    if (resampling == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const double current = ratioShortcut.get();

    // At unity the input passes untouched: no interpolation and no read-ahead, so the output is
    // the input sample for sample, and an input stepped back between blocks (a crossfade pass of
    // the chain) is heard from exactly where it now stands.
    if (current == 1.0)
    {
        passingThrough = true;
        boundInput->getNextAudioBlock (info);
        return;
    }

    // What the resampling source buffered before the pass-through is stale.
    if (std::exchange (passingThrough, false))
        resampling->flushBuffers();

    resampling->setResamplingRatio (current);
    resampling->getNextAudioBlock (info);
}
} // namespace hrbControllableAudio

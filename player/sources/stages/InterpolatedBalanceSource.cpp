/*
 * Scales the even or the odd channels of a sub-block in place, with a gain worked out from the
 * smoothed balance at each call.
 */
#include "player/sources/stages/InterpolatedBalanceSource.h"

namespace hrbControllableAudio
{
namespace
{
// The constructor's initializer list calls this, which works because balance is declared, and so
// built, ahead of interpolatedBalance.
hrbControllableAPI::ParameterDef& declareBalance (hrbControllableLib::BasicControllable& owner, hrbControllableHandle::FloatParamDefHandle& balance)
{
    balance.minimum.set (-1.0);
    balance.maximum.set (1.0);
    balance.defaultValue.set (0.0);
    return *owner.addParameter (&balance.getParameterDef());
}
} // namespace

InterpolatedBalanceSource::InterpolatedBalanceSource()
    : InterpolatedChainStage (subBlockLength),
      interpolatedBalance (interpolator.addParameter (declareBalance (*this, balance), rampLength))
{
}

void InterpolatedBalanceSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const double b = interpolatedBalance.get();

    for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
    {
        const bool even = channel % 2 == 0;
        // With b = 0.25 channel 0 gets 0.75 and channel 1 stays at 1.0; with b = -1.0 channel 1
        // gets 0.0.
        const double gain = even && b > 0.0 ? 1.0 - b : ! even && b < 0.0 ? 1.0 + b
                                                                          : 1.0;

        if (gain != 1.0)
            info.buffer->applyGain (channel, info.startSample, info.numSamples, static_cast<float> (gain));
    }
}
} // namespace hrbControllableAudio

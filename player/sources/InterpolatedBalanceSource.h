#pragma once

#include "framework/audio/ChainableAudioSourceProvider.h"
#include "framework/audio/CrossfadeableSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "player/sources/ParameterInterpolator.h"

#include <memory>

namespace hrbControllableAudio
{
/** A chain stage that attenuates one side of the signal by "balance" (−1.0 fully left … 1.0 fully
    right, 0.0 at construction, saved). The law is linear and one-sided: a positive balance scales
    the even channels by 1 − balance, a negative one the odd channels by 1 + balance, so neither
    side ever rises above unity and 0.0 passes bit-exact. Changes ramp over 1200 samples in steps
    of 16 samples; the chain pulls the interpolator, which calls this source once per step.
    Rendering allocates nothing and takes no lock; preparing, releasing and the crossfade
    operations do nothing. */
class InterpolatedBalanceSource final : public hrbControllableLib::BasicControllable,
                                        public ChainableAudioSourceProvider,
                                        public juce::AudioSource,
                                        public CrossfadeableSource
{
public:
    static constexpr int rampLength = 1200;
    static constexpr int subBlockLength = 16;

    InterpolatedBalanceSource();

    juce::AudioSource* getAudioSource() override { return interpolator.get(); }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return this; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    hrbControllableAPI::ParameterDef& getBalanceParameter() const noexcept { return balance.getParameterDef(); }

protected:
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

private:
    hrbControllableHandle::FloatParamDefHandle balance { "balance" };
    const std::unique_ptr<ParameterInterpolator> interpolator;
    hrbControllableLib::FloatShortcutValue& interpolatedBalance;
};
} // namespace hrbControllableAudio

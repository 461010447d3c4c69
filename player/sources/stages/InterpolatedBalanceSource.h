#pragma once

#include "framework/handle/ParameterHandles.h"
#include "player/sources/stages/InterpolatedChainStage.h"

namespace hrbControllableAudio
{
/** A chain stage that attenuates one side of the signal by "balance" (−1.0 fully left … 1.0 fully
    right, 0.0 at construction, saved). The law is linear and one-sided: a positive balance scales
    the even channels by 1 − balance, a negative one the odd channels by 1 + balance, so neither
    side ever rises above unity and 0.0 passes bit-exact. Changes ramp over 1200 samples in steps
    of 16 samples. Rendering allocates nothing and takes no lock. */
class InterpolatedBalanceSource final : public InterpolatedChainStage
{
public:
    static constexpr int rampLength = 1200;
    static constexpr int subBlockLength = 16;

    InterpolatedBalanceSource();

    /** One step of the interpolator: attenuates the sub-block in place. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    hrbControllableAPI::ParameterDef& getBalanceParameter() const noexcept { return balance.getParameterDef(); }

private:
    hrbControllableHandle::FloatParamDefHandle balance { "balance" };
    hrbControllableLib::FloatShortcutValue& interpolatedBalance;
};
} // namespace hrbControllableAudio

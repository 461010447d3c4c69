#pragma once

#include "framework/audio/CrossfadeableSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hrbControllableAudio
{
/** A gain stage working in place on its region: "gain" (0 to 2, with "gainDb" as its decibel
    view) changes over "gainRamp" samples, and with "detectClipping" a peak above 1.0 raises
    "clipping" for "clipReleaseSamples" samples. Parameters are read from their storage; the
    rendering takes no lock and allocates nothing. */
class GainAudioSource : public hrbControllableLib::BasicControllable,
                        public juce::AudioSource,
                        public CrossfadeableSource
{
public:
    GainAudioSource();
    ~GainAudioSource() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The next block applies the target gain without a ramp. */
    void restoreState() override;

    double getAppliedGain() const noexcept { return appliedGain; }

private:
    void applyGain (const juce::AudioSourceChannelInfo& info, double target);
    void checkClipping (const juce::AudioSourceChannelInfo& info);

    hrbControllableHandle::FloatParamDefHandle gain { "gain" };
    hrbControllableAPI::ParameterDefPtr gainDb;
    hrbControllableHandle::IntParamDefHandle gainRamp { "gainRamp" };
    hrbControllableHandle::BoolParamDefHandle detectClipping;
    hrbControllableHandle::BoolParamDefHandle clipping;
    hrbControllableHandle::IntParamDefHandle clipReleaseSamples { "clipReleaseSamples" };
    hrbControllableLib::BoolShortcutValue clippingShortcut;

    double appliedGain = 1.0;
    double lastTarget = 1.0;
    std::atomic<bool> resetPending { false };
    int rampInEffect = 0;
    int clipReleaseCountdown = 0;
};
} // namespace hrbControllableAudio

#pragma once

#include "framework/api/ParameterChangeListener.h"
#include "framework/handle/ParameterHandles.h"
#include "player/sources/stages/InterpolatedChainStage.h"

#include <array>
#include <atomic>

namespace hParamEQ
{
class CParametricEq;
}

namespace hrbControllableAudio
{
/** A chain stage that filters the stereo signal through a cascade of up to six second-order EQ
    stages. "filterType" ("Off", "Low", "High", "Band", "Notch") picks the stage type, "filterSlope"
    ("12dB" … "72dB") how many stages take part; "filterFrequency" (20 … 20000 Hz) and "filterQ"
    (0.1 … 3) ramp over 1024 samples in steps of 64 samples. "filterGain" is stored with the
    source for the loop but never read here. "Off" processes nothing, so the signal passes
    bit-exact; so does a buffer of fewer than two channels.

    Threads: the stages are touched only by the rendering thread. A change of "filterType" or
    "filterSlope" on any thread stores the wanted type, bypass and stage count in atomics, and the
    rendering thread applies them at the start of its next step. While the owner memorizes (a
    crossfade pre-render) the coefficients stay put; the first normal call after it starts from
    cleared filter memory with frequency and Q on their targets. Rendering allocates nothing and
    takes no lock. */
class ParamEqSource final : public InterpolatedChainStage,
                            public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int numStages = 6;
    static constexpr int rampLength = 1024;
    static constexpr int subBlockLength = 64;
    static constexpr double stageSampleRate = 44100.0;

    ParamEqSource();
    ~ParamEqSource() override;

    /** One step of the interpolator: filters the sub-block in place. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    hrbControllableAPI::ParameterDef& getFrequencyParameter() const noexcept { return frequency.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getQParameter() const noexcept { return q.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getTypeParameter() const noexcept { return type.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getSlopeParameter() const noexcept { return slope.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getGainParameter() const noexcept { return gain.getParameterDef(); }

    /** A stage of the cascade, for inspection; only the rendering thread may use it while rendering. */
    hParamEQ::CParametricEq& getStage (int index) const noexcept { return *stages[static_cast<size_t> (index)]; }

    /** How many stages, from the first, the last rendered step ran. */
    int getActiveStages() const noexcept { return activeStages; }

private:
    void declareParameters();
    void applyStageSettings();
    void applyFrequencyAndQ (bool onlyIfChanged);

    hrbControllableHandle::FloatParamDefHandle frequency { "filterFrequency" };
    hrbControllableHandle::FloatParamDefHandle q { "filterQ" };
    hrbControllableHandle::StringParamDefHandle type;
    hrbControllableHandle::StringParamDefHandle slope;
    hrbControllableHandle::FloatParamDefHandle gain { "filterGain" };

    hrbControllableLib::FloatShortcutValue* interpolatedFrequency = nullptr;
    hrbControllableLib::FloatShortcutValue* interpolatedQ = nullptr;

    std::array<hParamEQ::CParametricEq*, numStages> stages {};

    // Written by the thread that changes "filterType" or "filterSlope", read by the renderer.
    std::atomic<int> wantedType;
    std::atomic<bool> wantedBypass { true };
    std::atomic<int> wantedActiveStages { 0 };
    std::atomic<bool> settingsChanged { false };

    // The rendering thread's own state.
    int activeStages = 0;
    float lastFrequency = 0.0f, lastQ = 0.0f;
    bool resetPending = false;
};
} // namespace hrbControllableAudio

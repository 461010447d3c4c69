#pragma once

#include "framework/audio/AudioEventTimeline.h"

#include <atomic>

/** The clock of the master chain's events. It counts the rendered samples at 44100 Hz and reports
    them in bars of four beats at the output tempo ("outputBpm"); while that tempo is 0 (none known
    yet) it reports the samples themselves. Switching "triggerPlayMode" on restarts the bar grid
    at 0.

    Threads: advanced and read on the audio thread; the "triggerPlayMode" listener runs on the
    message thread, so the position is atomic. Nothing here allocates. */
class VendrilMasterTimeline final : public hrbControllableAudio::AudioEventTimeline
{
public:
    static constexpr int beatsPerBar = 4;
    static constexpr double sampleRate = 44100.0;

    /** Keeps both parameters (the trigger play mode counted) and listens to the trigger play mode
        asynchronously. */
    VendrilMasterTimeline (hrbControllableAPI::Parameter& outputBpm, hrbControllableAPI::Parameter& triggerPlayMode);
    ~VendrilMasterTimeline() override;

    /** Bars, or samples while the output tempo is 0. */
    double getCurrentTime() const override;

    /** Moves to the time (bars, or samples while the tempo is 0; truncated to a whole sample),
        re-sorts the attached queue and counts a change. */
    void setCurrentTime (double time) override;

    double getTimePerSample() const override;
    int samplesUntil (double time) const override;
    void advance (int numSamples) override;
    bool isNotPast (double time) const override { return time >= getCurrentTime(); }

    /** samples / 44100 / 60 × tempo / 4. */
    double samplesToBars (double samples) const;

    /** 4 × bars / tempo × 60 × 44100, truncated after adding 0.500000001 (the excess makes an
        exact half round up despite the binary fractions of the bar times), held to the int range. */
    int barsToSamples (double bars) const;

    /** The position in samples. */
    int getPosition() const noexcept { return position.load (std::memory_order_acquire); }

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    bool tempoKnown() const { return outputBpm.get() > 0.0; }

    /** barsToSamples before the truncation and the range. */
    double barsToSampleCount (double bars) const;

    std::atomic<int> position { 0 };
    hrbControllableLib::FloatShortcutValue outputBpm;
    hrbControllableAPI::ParameterPtr triggerPlayMode;
};

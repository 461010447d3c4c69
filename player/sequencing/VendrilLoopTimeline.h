#pragma once

#include "framework/audio/AudioEventTimeline.h"

/** The clock of a loop's events: "currentTime" (0 … 1) is the play position as a fraction of the
    sample. An output sample moves it by r / L, with L the sample's length ("totalLength") and r
    the sample positions played per output sample ("resamplingLengthRatio"). It never wraps; the
    loop's end-of-sample and end-of-loop events set it back. With an empty sample (L < 1), or a
    ratio that is not a positive finite number, it stands still: −1 per sample and to any time,
    and no event is due. Read and advanced on the rendering thread. */
class VendrilLoopTimeline : public hrbControllableAudio::AudioEventTimeline
{
public:
    VendrilLoopTimeline (hrbControllableAPI::Parameter& totalLength, hrbControllableAPI::Parameter& lengthRatio);

    /** r / L, or −1 while the timeline stands still. */
    double getTimePerSample() const override;

    /** The output samples until the time, to the nearest integer (an exact half goes up) within
        the int range, or −1 while the timeline stands still. */
    int samplesUntil (double time) const override;

    void advance (int numSamples) override;

    /** True while the timeline runs and the time lies less than one sample's worth behind the
        current time. */
    bool isNotPast (double time) const override;

private:
    bool isRunning() const;

    hrbControllableLib::IntShortcutValue totalLength;
    hrbControllableLib::FloatShortcutValue lengthRatio;
};

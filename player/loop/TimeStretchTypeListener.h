#pragma once

#include "framework/api/Parameter.h"

/** Couples a loop's "timeStretchType" (what the user picks: an engine mode, or "Pitch Speed") with
    the pre-render engine mode "kelvaneProcMode" and the resampler's "resamplingMode":

    | changed           | situation                           | then                                            |
    |-------------------|-------------------------------------|-------------------------------------------------|
    | "timeStretchType" | "Pitch Speed" chosen, mode not 3    | the mode is saved; "resamplingMode" := 3        |
    | "resamplingMode"  | mode 3, type not "Pitch Speed"      | saved mode 1; "timeStretchType" := "Pitch Speed"|
    | "timeStretchType" | mode 3, another type chosen         | type := engine mode; mode := the saved one      |
    | "resamplingMode"  | type "Pitch Speed", mode left 3     | type := engine mode; mode := the saved one      |
    | "timeStretchType" | neither, type ≠ engine mode         | engine mode := type                             |
    | "kelvaneProcMode" | neither, type ≠ engine mode         | type := engine mode                             |

    Leaving "Pitch Speed" from either side thus restores the engine mode and the resampling mode in
    effect before it, whatever the user chose to leave it with; the engine mode is the saved one.

    Threads: listens asynchronously to all three, so it runs on the message thread; its own
    writes come back to it there and fall into no row. */
class TimeStretchTypeListener final : public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr const char* pitchSpeedType = "Pitch Speed";
    static constexpr int pitchSpeedMode = 3;

    /** Registers with the three parameters, then acts as if "timeStretchType" had just changed. */
    TimeStretchTypeListener (hrbControllableAPI::Parameter& timeStretchType, hrbControllableAPI::Parameter& kelvaneProcMode,
                             hrbControllableAPI::Parameter& resamplingMode);
    ~TimeStretchTypeListener() override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    const hrbControllableAPI::ParameterPtr type, engineMode, resamplingMode;
    int savedMode = 0;

    JUCE_DECLARE_NON_COPYABLE (TimeStretchTypeListener)
};

#pragma once

#include "bench/quality/PlanarAudio.h"

#include <limits>
#include <string>

namespace vendril::quality
{
/** How far one run stretches and shifts: output duration = stretch x input duration,
    output frequencies = pitch x input frequencies. */
struct StretchSetting
{
    double stretch = 1.0;
    double pitch = 1.0;

    /** "x1.50 +7.0st", the form the table prints. */
    std::string label() const;

    /** The setting that undoes this one. */
    StretchSetting inverse() const { return { 1.0 / stretch, 1.0 / pitch }; }
};

/** The one interface through which the bench drives a time-stretch / pitch-shift engine. Each
    engine gets one adapter file; the bench feeds every adapter the same inputs in the same blocks.

    A run is: prepare, optionally getStartPadFrames() frames of silence, the input in blocks of
    up to BenchConfig::blockFrames through process(), then finish(). The bench then drops
    getStartDelayFrames() frames from the front of the output; what is left should line up with
    the input stretched by the setting and be stretch x input length long. */
class StretchAdapter
{
public:
    virtual ~StretchAdapter() = default;

    /** The engine's name on the command line and in the table. */
    virtual std::string getName() const = 0;

    /** False for settings the engine does not claim to render; the bench skips those. */
    virtual bool supports (const StretchSetting&) const { return true; }

    /** Starts a fresh run. May allocate. */
    virtual void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) = 0;

    /** Silent frames the engine wants ahead of the signal; valid after prepare. */
    virtual int getStartPadFrames() const { return 0; }

    /** Output frames to drop from the front so the output lines up with the input; valid after
        prepare. */
    virtual int getStartDelayFrames() const = 0;

    /** Consumes one block (one pointer per channel) and appends whatever output is ready. */
    virtual void process (const float* const* input, int numFrames, PlanarAudio& output) = 0;

    /** Marks the end of the input and appends all the output that is still held back. */
    virtual void finish (PlanarAudio& output) = 0;

    /** For adapters that cut the engine's output to stretch x input length in finish: what the
        engine itself delivered before its flush ended, against stretch x the frames it was given
        (silence the adapter completed the input with included), in percent. NaN when the adapter
        does not cut; valid after finish. */
    virtual double getUntrimmedErrorPercent() const { return std::numeric_limits<double>::quiet_NaN(); }
};
} // namespace vendril::quality

#pragma once

#include "bench/quality/real/RealSetting.h"

#include <limits>
#include <string>
#include <vector>

namespace vendril::quality
{
/** What the recorded-material run measures for one engine, loop and setting. NaN: not measured
    (a mono loop has no mono-sum, a loop without notes no pitch). */
struct RealRow
{
    static constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

    std::string engine;
    std::string loop;
    RealSetting setting;

    /** The input's onsets (those a detector finds where the sequencer placed a hit) against the
        onsets found in the output near input time x stretch. */
    int onsetsExpected = 0;
    int onsetsFound = 0;
    int onsetsMissed = 0;
    int onsetsExtra = 0;
    /** The misses that a varispeed of the input (every hit exactly at its time x stretch) misses
        too: the detector's limit, not the engine's fault. */
    int onsetsMissedInReference = 0;

    /** The misses where the varispeed's onset is found: the engine's own. */
    int onsetsMissedByEngine() const noexcept { return onsetsMissed - onsetsMissedInReference; }
    /** The extras at the detector's edge: at a hit the sequencer placed but the detector passed
        over in the input (its rise there just under the threshold), which is that hit, where a
        varispeed of the input has an onset the input has not, or sound that barely clears the
        detector's gate. Not extra events. */
    int onsetsExtraAtEdges = 0;

    /** The extras that match no hit at all: the engine's own. */
    int onsetsExtraByEngine() const noexcept { return onsetsExtra - onsetsExtraAtEdges; }

    /** |found - expected| over the matched onsets, in ms. */
    double timingMedianMs = notMeasured;
    double timingP95Ms = notMeasured;
    double timingMaxMs = notMeasured;
    /** Mean of found - expected: positive when the hits land late, in ms. */
    double timingMeanOffsetMs = notMeasured;

    /** One matched onset: where the input holds it and how far from where it belongs the output
        does (found - expected, in ms). */
    struct OnsetOffset
    {
        double inputSeconds = 0.0;
        double offsetMs = 0.0;
    };
    /** Every found onset the sequencer placed, in the input's order: which hit a timing error
        belongs to. */
    std::vector<OnsetOffset> onsetOffsets;

    /** The first 20 ms from where the sound starts, against the input's, in dB. */
    double startDb = notMeasured;
    /** The last 20 ms of the output after flush against the input's last 20 ms / stretch, over
        the band both hold, in dB; not measured when the input's end is below the audible level. */
    double endDb = notMeasured;

    int kinksInput = 0;
    int kinksOutput = 0;
    /** The output's kinks that its input does not hold where the output plays it. */
    int kinksAdded = 0;

    /** Pre-echo of the output minus the input's own, in dB: sound smeared ahead of the attacks. */
    double preEchoAddedDb = notMeasured;

    /** Mono-sum level (L+R against L and R) of the output minus the input's, in dB: negative when
        the channels lose their phase relation and cancel in mono. */
    double monoSumDb = notMeasured;

    /** The largest pitch error of a note of a monophonic phrase, output against input x pitch, in
        cents (signed). */
    double pitchPeakCents = notMeasured;

    /** Long-term level of the output against the input's between 8 and 16 kHz and above 16 kHz,
        in dB; measured without a pitch shift only, which moves the spectrum. */
    double upperBandDb = notMeasured;
    double topBandDb = notMeasured;

    /** CPU time against the output's duration. */
    double cpuFraction = notMeasured;
};
} // namespace vendril::quality

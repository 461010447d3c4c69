#pragma once

#include "bench/quality/StretchAdapter.h"

#include <limits>
#include <string>

namespace vendril::quality
{
/** Everything the bench measures for one engine at one setting. NaN means "could not be measured"
    (and fails a check). */
struct QualityRow
{
    static constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

    std::string engine;
    StretchSetting setting;

    /** Output length against stretch x input length, the input that is furthest off, in percent. */
    double durationErrorPercent = notMeasured;

    /** Before the adapter cut the output to that length: what the engine delivered up to the end of
        its flush against stretch x the input it took, the input furthest off, in percent (NaN for
        adapters that do not cut). */
    double untrimmedErrorPercent = notMeasured;

    /** Fundamental of the harmonic tone against input fundamental x pitch, in cents. */
    double f0ErrorCents = notMeasured;

    /** Onsets of the click train and the drum loop together. */
    int onsetsFound = 0;
    int onsetsMatched = 0;
    int onsetsExpected = 0;
    double onsetSlopeErrorPercent = notMeasured;
    double onsetOffsetMs = notMeasured;
    double onsetJitterMs = notMeasured;
    double onsetWorstMs = notMeasured;

    /** Energy ahead of the click train's onsets against the attacks, in dB. */
    double preEchoDb = notMeasured;

    /** Level of the first 20 ms of a drum loop that starts with a kick at 0 against the input's,
        in dB. */
    double startLevelDb = notMeasured;

    /** Right channel against left for a left-only tone, in dB. */
    double leakDb = notMeasured;

    /** Drum loop stretched, then stretched back by the inverse setting, against the original, in dB. */
    double roundTripDistanceDb = notMeasured;

    /** CPU time of all the runs against the duration of the input they consumed, in percent. */
    double cpuPercentOfRealTime = notMeasured;
};
} // namespace vendril::quality

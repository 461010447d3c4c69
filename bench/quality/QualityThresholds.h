#pragma once

#include "bench/quality/QualityRow.h"

#include <string>
#include <vector>

namespace vendril::quality
{
/** The limits an engine must meet in --check mode, and the verdict on one row. */
struct QualityThresholds
{
    double maxDurationErrorPercent = 0.5;
    double maxF0ErrorCents = 5.0;
    double maxSlopeErrorPercent = 0.5;
    int maxMissedOnsets = 0;
    double maxExtraOnsetsFraction = 0.1;
    double maxOffsetMs = 10.0;
    double maxJitterMs = 3.0;
    double maxPreEchoDb = -20.0;
    double maxLeakDb = -60.0;
    double maxRoundTripDistanceDb = 6.0;
    double maxCpuPercentOfRealTime = 50.0;

    /** One verdict per metric. */
    struct Verdict
    {
        std::string metric;
        bool passed;
        std::string detail;
    };

    /** The limits for one engine: these defaults, or looser ones where the engine's method
        cannot reach them (bench/quality/README.md says which and why). */
    static QualityThresholds forEngine (const std::string& engine);

    /** At most maxMissedOnsets expected onsets may go unmatched, and found onsets beyond the
        matched ones may be at most the given fraction of the expected ones (a doubled or smeared
        attack found twice); the other metrics against their limits. A metric that could not be
        measured fails. */
    std::vector<Verdict> judge (const QualityRow& row) const;
};
} // namespace vendril::quality

#pragma once

#include "bench/quality/QualityThresholds.h"
#include "bench/quality/real/RealRow.h"

#include <string>
#include <vector>

namespace vendril::quality
{
/** The goals recorded material is judged by, for every engine: every onset found and at most 5 %
    extra (a hit a varispeed of the input loses too is not demanded, and an onset at a placed hit
    is not extra); timing error at most 2 ms at the 95th percentile and 5 ms at most; the first and
    the last 20 ms within 1 dB of the input's; kinks added (KinkCounter::countAdded) no more than
    10 % of the input's own count, rounded down, so none where the input has fewer than ten;
    note pitch within 3 cents; and, when the peer ran, a median timing error per time factor no
    worse than Rubber Band R3's. */
struct RealGoals
{
    static constexpr double extraOnsetsPercent = 5.0;
    static constexpr double timingP95Ms = 2.0;
    static constexpr double timingMaxMs = 5.0;
    static constexpr double edgeLevelDb = 1.0;
    static constexpr double addedKinkShare = 0.1;
    static constexpr double pitchCents = 3.0;

    /** A verdict per row and metric ("onsets", "timing", "start", "end", "kinks", "pitch"), and
        per time factor against the peer's rows ("vs-peer") when there are any. */
    static std::vector<QualityThresholds::Verdict> judge (const std::vector<RealRow>& rows, const std::vector<RealRow>& peerRows);
};
} // namespace vendril::quality

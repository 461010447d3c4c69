/*
 * Picks the limits for an engine by its name and turns a measured row into pass or fail verdicts
 * with printable details. Signed errors go through withinMagnitude, values with only an upper
 * bound through atMost, and the onset counts are judged directly. Each verdict carries its limit
 * in the text, so a failure can be read without looking up the limits.
 */
#include "bench/quality/QualityThresholds.h"

#include <cmath>
#include <cstdio>

namespace vendril::quality
{
namespace
{
// The pattern must hold two double conversions, the value first and then the limit. Text beyond 95
// characters is cut.
std::string format (const char* pattern, double value, double limit)
{
    char text[96];
    std::snprintf (text, sizeof (text), pattern, value, limit);
    return text;
}

// Passes a signed error up to and including the limit on either side: -0.5 meets a limit of 0.5.
QualityThresholds::Verdict withinMagnitude (const char* metric, double value, double limit, const char* pattern)
{
    return { metric, std::abs (value) <= limit, format (pattern, value, limit) };
}

// Lower is better, also below zero: a leak of -72 dB meets a limit of -60, and -55 does not.
QualityThresholds::Verdict atMost (const char* metric, double value, double limit, const char* pattern)
{
    return { metric, value <= limit, format (pattern, value, limit) };
}
} // namespace

// A name not listed here gets the defaults without any notice. For the two listed names the pitch
// limit is tighter than the default, 3 cents against 5, and the other five are looser.
QualityThresholds QualityThresholds::forEngine (const std::string& engine)
{
    QualityThresholds limits;
    if (engine == "efficient" || engine == "efficient-mode3")
    {
        // A plain phase vocoder with 4096-point frames and no transient handling beyond a phase
        // reset: what it reaches over the standard grid, with a small margin.
        limits.maxF0ErrorCents = 3.0;
        limits.maxMissedOnsets = 2;
        limits.maxExtraOnsetsFraction = 1.5;
        limits.maxJitterMs = 6.0;
        limits.maxPreEchoDb = -8.0;
        limits.maxRoundTripDistanceDb = 8.0;
    }
    return limits;
}

// The raw length error, the worst onset distance and the start level appear in the table but get
// no verdict here.
std::vector<QualityThresholds::Verdict> QualityThresholds::judge (const QualityRow& row) const
{
    char onsets[160];
    std::snprintf (onsets, sizeof (onsets), "found %d, matched %d, expected %d (limit: at most %d missed, at most %.0f %% extra)",
                   row.onsetsFound, row.onsetsMatched, row.onsetsExpected, maxMissedOnsets, 100.0 * maxExtraOnsetsFraction);
    const int extra = row.onsetsFound - row.onsetsMatched;
    // With 40 expected onsets and a fraction of 0.1, 4 extra are tolerated: 45 found with 40
    // matched makes 5 and fails.
    const bool onsetsPass = row.onsetsExpected - row.onsetsMatched <= maxMissedOnsets && extra <= maxExtraOnsetsFraction * row.onsetsExpected;

    // NaN compares false, so an unmeasured metric fails every test below.
    return {
        withinMagnitude ("duration", row.durationErrorPercent, maxDurationErrorPercent, "%+.3f %% (limit +-%.2f)"),
        withinMagnitude ("f0", row.f0ErrorCents, maxF0ErrorCents, "%+.2f cents (limit +-%.1f)"),
        { "onsets", onsetsPass, onsets },
        withinMagnitude ("slope", row.onsetSlopeErrorPercent, maxSlopeErrorPercent, "%+.3f %% (limit +-%.2f)"),
        withinMagnitude ("offset", row.onsetOffsetMs, maxOffsetMs, "%+.2f ms (limit +-%.1f)"),
        atMost ("jitter", row.onsetJitterMs, maxJitterMs, "%.2f ms (limit %.1f)"),
        atMost ("pre-echo", row.preEchoDb, maxPreEchoDb, "%.1f dB (limit %.1f)"),
        atMost ("leak", row.leakDb, maxLeakDb, "%.1f dB (limit %.1f)"),
        atMost ("round-trip", row.roundTripDistanceDb, maxRoundTripDistanceDb, "%.2f dB (limit %.1f)"),
        atMost ("cpu", row.cpuPercentOfRealTime, maxCpuPercentOfRealTime, "%.1f %% of real time (limit %.1f)"),
    };
}
} // namespace vendril::quality

/*
 * Turns measured rows into pass or fail verdicts, each with a line of text that shows the numbers
 * behind it. Each row is judged on its own first, against the fixed limits of `RealGoals`; then
 * the medians of all rows are compared with the peer's, one time factor at a time. Where the input
 * offers nothing to compare with, some metrics give no verdict rather than a failure.
 */
#include "bench/quality/real/RealGoals.h"

#include "bench/quality/real/RealReport.h"

#include <cmath>
#include <cstdio>

namespace vendril::quality
{
namespace
{
// Patterns may use fewer than three numbers, since snprintf ignores spare arguments, but each must
// be printed as a double. Text past 159 characters is cut, so loop and engine names are joined on
// outside.
std::string format (const char* pattern, double a, double b = 0.0, double c = 0.0)
{
    char text[160];
    std::snprintf (text, sizeof (text), pattern, a, b, c);
    return text;
}

/** A measured value within the limit; NaN (nothing measured) is outside it. */
bool within (double value, double limit)
{
    return ! std::isnan (value) && std::abs (value) <= limit;
}
} // namespace

std::vector<QualityThresholds::Verdict> RealGoals::judge (const std::vector<RealRow>& rows, const std::vector<RealRow>& peerRows)
{
    std::vector<QualityThresholds::Verdict> verdicts;
    for (const auto& row : rows)
    {
        const auto where = row.loop + " " + row.setting.label() + ": ";
        // Of 40 expected onsets 2 extras pass and 3 fail; with none expected, a single extra
        // fails.
        const bool onsetsOk = row.onsetsMissedByEngine() == 0 && row.onsetsExtraByEngine() <= extraOnsetsPercent / 100.0 * row.onsetsExpected;
        verdicts.push_back ({ "onsets", onsetsOk,
                              where
                                  + format ("%.0f missed, %.0f extra of %.0f", row.onsetsMissedByEngine(), row.onsetsExtraByEngine(), row.onsetsExpected)
                                  + format (" (%.0f more missed by the varispeed too, %.0f more found at the detector's edge)", row.onsetsMissedInReference,
                                            row.onsetsExtraAtEdges) });
        // With onsets expected but none found the timings are NaN, the comparisons are false and
        // the verdict fails.
        if (row.onsetsExpected > 0)
            verdicts.push_back ({ "timing", row.timingP95Ms <= timingP95Ms && row.timingMaxMs <= timingMaxMs,
                                  where + format ("p95 %.2f ms, max %.2f ms, mean offset %+.2f ms", row.timingP95Ms, row.timingMaxMs, row.timingMeanOffsetMs) });
        // A level is NaN only where the input's own window is digital silence (a loop that ends
        // silent): there is no level to keep. A silent output reads -150 dB and fails.
        if (! std::isnan (row.startDb))
            verdicts.push_back ({ "start", within (row.startDb, edgeLevelDb), where + format ("first 20 ms %+.2f dB", row.startDb) });
        if (! std::isnan (row.endDb))
            verdicts.push_back ({ "end", within (row.endDb, edgeLevelDb), where + format ("last 20 ms %+.2f dB", row.endDb) });
        // Rounding down gives 2 allowed kinks for 25 in the input, and none for 9.
        verdicts.push_back ({ "kinks", row.kinksAdded <= std::floor (addedKinkShare * row.kinksInput),
                              where + format ("%.0f kinks added, %.0f in all, input %.0f", row.kinksAdded, row.kinksOutput, row.kinksInput) });
        // NaN here means that no note gave a pitch in both input and output.
        if (! std::isnan (row.pitchPeakCents))
            verdicts.push_back ({ "pitch", within (row.pitchPeakCents, pitchCents), where + format ("peak %+.2f cents", row.pitchPeakCents) });
    }

    // Both lists must hold a row before `front` may be called. The first row's engine stands for
    // its whole list.
    if (! rows.empty() && ! peerRows.empty())
    {
        const auto mine = RealReport::medianTimingByFactor (rows, rows.front().engine);
        const auto peer = RealReport::medianTimingByFactor (peerRows, peerRows.front().engine);
        // Factors are matched exactly, so one that only one side ran gets no verdict. A tie
        // passes, and so does a NaN median, because the negated comparison is then true.
        for (const auto& [factor, median] : mine)
            for (const auto& [peerFactor, peerMedian] : peer)
                if (peerFactor == factor)
                    verdicts.push_back ({ "vs-peer", ! (median > peerMedian),
                                          format ("x%.2f: median timing %.2f ms, ", factor, median) + peerRows.front().engine
                                              + format (" %.2f ms", peerMedian) });
    }
    return verdicts;
}
} // namespace vendril::quality

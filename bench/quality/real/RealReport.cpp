/*
 * Turns measured rows into fixed-width text tables on a stream the caller supplies. A run prints
 * the header, hands over each row as it is measured, then passes the collected rows to the summary
 * and prints the legend. The summary groups rows by engine name, pulls one field at a time out of
 * a group as a column of numbers, and reduces that column to a median, a worst or a largest value.
 * Unmeasured values travel as NaN, so the reductions skip them and give NaN back when nothing was
 * measured. The stream is the only state kept between calls.
 */
#include "bench/quality/real/RealReport.h"

#include "bench/quality/NumberText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace vendril::quality
{
namespace
{

/** The median of the values that were measured. */
double medianOf (std::vector<double> values)
{
    // NaN has to go before the sort: it compares false with everything and would break the
    // ordering std::sort relies on. The vector is taken by value, so the caller's column stays as
    // it was.
    values.erase (std::remove_if (values.begin(), values.end(), [] (double v) { return std::isnan (v); }), values.end());
    if (values.empty())
        return RealRow::notMeasured;
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: for 1, 2, 4, 8 `middle` is 2, which gives 0.5
    // * (2 + 4) = 3.
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

/** The value furthest from zero in the bad direction: the lowest, or the highest when `highIsBad`. */
double worstOf (const std::vector<double>& values, bool highIsBad)
{
    // Starting from NaN rather than 0 lets the first measured value in whatever its sign; with 0,
    // a column of only positive values could never report its lowest. For NaN, -0.5, -2.0 with
    // `highIsBad` false the result is -2.0.
    double worst = RealRow::notMeasured;
    for (const double value : values)
        if (! std::isnan (value) && (std::isnan (worst) || (highIsBad ? value > worst : value < worst)))
            worst = value;
    return worst;
}

/** The value of largest magnitude, sign kept. */
double largestOf (const std::vector<double>& values)
{
    // Serves the dB columns where too loud and too soft are both bad: 1.5 and -3.0 give -3.0. Of
    // two values with equal magnitude the earlier one stays.
    double largest = RealRow::notMeasured;
    for (const double value : values)
        if (! std::isnan (value) && (std::isnan (largest) || std::abs (value) > std::abs (largest)))
            largest = value;
    return largest;
}

// Reads one value per row through `field`, in row order. NaN is passed on as it is, because the
// reductions drop it themselves.
template <typename Field>
std::vector<double> column (const std::vector<const RealRow*>& rows, Field field)
{
    std::vector<double> values;
    for (const auto* row : rows)
        values.push_back (field (*row));
    return values;
}
} // namespace

// The stream is borrowed: it is not closed here and must stay open for as long as the report
// prints.
RealReport::RealReport (std::FILE* destination)
    : out (destination)
{
}

// The column widths repeat those of printRow, so a width or column changed in one format has to
// change in the other too.
void RealReport::printHeader() const
{
    std::fprintf (out, "%-16s %-24s %-17s %13s %6s %6s %6s %7s %8s %7s %11s %6s %6s %6s %6s %7s %7s %5s %6s\n", "engine", "loop", "setting",
                  "onsets f/m/x", "med ms", "p95 ms", "max ms", "offs ms", "start dB", "end dB", "kinks i/o/a", "pre dB", "mono", "8k dB",
                  "16k dB", "pitch c", "cpu", "m ref", "x edge");
}

void RealReport::printRow (const RealRow& row) const
{
    const auto onsets = std::to_string (row.onsetsFound) + "/" + std::to_string (row.onsetsMissed) + "/" + std::to_string (row.onsetsExtra);
    const auto kinks = std::to_string (row.kinksInput) + "/" + std::to_string (row.kinksOutput) + "/" + std::to_string (row.kinksAdded);
    // The strings numberText and label return are temporaries that live until the end of this full
    // expression, so their c_str() pointers hold for the whole call.
    std::fprintf (out, "%-16s %-24s %-17s %13s %6s %6s %6s %7s %8s %7s %11s %6s %6s %6s %6s %7s %7s %5d %6d\n", row.engine.c_str(), row.loop.c_str(),
                  row.setting.label().c_str(), onsets.c_str(), numberText (row.timingMedianMs, "%.2f").c_str(),
                  numberText (row.timingP95Ms, "%.2f").c_str(), numberText (row.timingMaxMs, "%.2f").c_str(),
                  numberText (row.timingMeanOffsetMs, "%+.2f").c_str(), numberText (row.startDb, "%+.2f").c_str(),
                  numberText (row.endDb, "%+.2f").c_str(), kinks.c_str(), numberText (row.preEchoAddedDb, "%+.1f").c_str(),
                  numberText (row.monoSumDb, "%+.2f").c_str(), numberText (row.upperBandDb, "%+.2f").c_str(),
                  numberText (row.topBandDb, "%+.2f").c_str(), numberText (row.pitchPeakCents, "%+.2f").c_str(),
                  numberText (row.cpuFraction, "%.4f").c_str(), row.onsetsMissedInReference, row.onsetsExtraAtEdges);
    // Flushing per row makes each result appear once it is measured, even when the stream goes to
    // a file or pipe and is buffered.
    std::fflush (out);
}

void RealReport::printOnsetOffsets (const RealRow& row) const
{
    std::fputs ("  onsets (input s: offset ms):", out);
    // An onset at 0.5 s that lands 1.25 ms late prints as " 0.5000:+1.25"; a row without matched
    // onsets leaves just the label.
    for (const auto& onset : row.onsetOffsets)
        std::fprintf (out, " %.4f:%+.2f", onset.inputSeconds, onset.offsetMs);
    std::fputs ("\n", out);
    std::fflush (out);
}

std::vector<std::pair<double, double>> RealReport::medianTimingByFactor (const std::vector<RealRow>& rows, const std::string& engine)
{
    // The map sorts the factors in ascending order and merges rows that differ in loop, pitch
    // shift or block size. In the full grid factor 1.0 gathers seven settings per loop: no shift,
    // four shifts and two in 128-frame blocks. A factor whose rows are all unmeasured still gets
    // an entry, with NaN as its median.
    std::map<double, std::vector<double>> byFactor;
    for (const auto& row : rows)
        if (row.engine == engine)
            byFactor[row.setting.stretch].push_back (row.timingMedianMs);
    std::vector<std::pair<double, double>> medians;
    for (const auto& [factor, values] : byFactor)
        medians.emplace_back (factor, medianOf (values));
    return medians;
}

void RealReport::printSummary (const std::vector<RealRow>& rows) const
{
    // Engines are listed in order of first appearance, so the summary follows the order the rows
    // were measured in.
    std::vector<std::string> engines;
    for (const auto& row : rows)
        if (std::find (engines.begin(), engines.end(), row.engine) == engines.end())
            engines.push_back (row.engine);

    std::fprintf (out, "\nsummary over every loop and setting: median / worst\n");
    std::fprintf (out, "%-16s %5s %11s %9s %13s %7s %13s %13s %15s %15s %17s %7s %7s %15s %15s %13s %15s\n", "engine", "runs", "missed",
                  "own / ref", "extra %", "med ms", "p95 ms", "max ms", "start dB", "end dB", "kinks o/i/a +", "pre dB", "mono", "8k dB", "16k dB",
                  "pitch c", "cpu");
    for (const auto& engine : engines)
    {
        // Pointers into `rows` avoid copying each row with its strings and onset list; they stay
        // valid because `rows` is not changed here.
        std::vector<const RealRow*> mine;
        for (const auto& row : rows)
            if (row.engine == engine)
                mine.push_back (&row);
        // Counts are summed over the engine's rows instead of reduced to a median, so a loop with
        // many onsets weighs more than a sparse one. Only `mostAdded` keeps a single row's value,
        // the highest.
        int missed = 0, missedInReference = 0, expected = 0, kinksIn = 0, kinksOut = 0, kinksAdded = 0, mostAdded = 0;
        for (const auto* row : mine)
        {
            missed += row->onsetsMissed;
            missedInReference += row->onsetsMissedInReference;
            expected += row->onsetsExpected;
            kinksIn += row->kinksInput;
            kinksOut += row->kinksOutput;
            kinksAdded += row->kinksAdded;
            mostAdded = std::max (mostAdded, row->kinksAdded);
        }
        // With 40 expected onsets and 5 extras, 3 of them at the edges, a row gives 100 * 2 / 40 =
        // 5 %. A row that expects no onsets counts as not measured, which avoids the division by
        // zero and keeps it out of the median.
        const auto extra = column (mine, [] (const RealRow& r) {
            return r.onsetsExpected > 0 ? 100.0 * r.onsetsExtraByEngine() / r.onsetsExpected : RealRow::notMeasured;
        });
        const auto median = column (mine, [] (const RealRow& r) { return r.timingMedianMs; });
        const auto p95 = column (mine, [] (const RealRow& r) { return r.timingP95Ms; });
        const auto worst = column (mine, [] (const RealRow& r) { return r.timingMaxMs; });
        const auto start = column (mine, [] (const RealRow& r) { return r.startDb; });
        const auto end = column (mine, [] (const RealRow& r) { return r.endDb; });
        const auto preEcho = column (mine, [] (const RealRow& r) { return r.preEchoAddedDb; });
        const auto mono = column (mine, [] (const RealRow& r) { return r.monoSumDb; });
        const auto upper = column (mine, [] (const RealRow& r) { return r.upperBandDb; });
        const auto top = column (mine, [] (const RealRow& r) { return r.topBandDb; });
        // Pitch errors are signed, so the magnitude is taken first; otherwise -20 and +20 cents
        // would cancel in the median and a flat note would never be the worst. The magnitude of
        // NaN is still NaN.
        const auto pitch = column (mine, [] (const RealRow& r) { return std::abs (r.pitchPeakCents); });
        const auto cpu = column (mine, [] (const RealRow& r) { return r.cpuFraction; });
        const auto pairOf = [] (double a, double b, const char* pattern) { return numberText (a, pattern) + " / " + numberText (b, pattern); };
        // The reduction depends on which direction is bad: the highest for errors, pre-echo and
        // CPU, the lowest for the mono sum, where negative means cancellation, and the largest
        // magnitude for the start, end and band levels. With 7 misses, 5 of them in the reference
        // too, the own / ref column reads "2 / 5".
        std::fprintf (out, "%-16s %5zu %11s %9s %13s %7s %13s %13s %15s %15s %17s %7s %7s %15s %15s %13s %15s\n", engine.c_str(), mine.size(),
                      (std::to_string (missed) + "/" + std::to_string (expected)).c_str(),
                      (std::to_string (missed - missedInReference) + " / " + std::to_string (missedInReference)).c_str(),
                      pairOf (medianOf (extra), worstOf (extra, true), "%.1f").c_str(), numberText (medianOf (median), "%.2f").c_str(),
                      pairOf (medianOf (p95), worstOf (p95, true), "%.1f").c_str(), pairOf (medianOf (worst), worstOf (worst, true), "%.1f").c_str(),
                      pairOf (medianOf (start), largestOf (start), "%+.1f").c_str(), pairOf (medianOf (end), largestOf (end), "%+.1f").c_str(),
                      (std::to_string (kinksOut) + "/" + std::to_string (kinksIn) + "/" + std::to_string (kinksAdded) + " +" + std::to_string (mostAdded)).c_str(),
                      numberText (worstOf (preEcho, true), "%+.1f").c_str(), numberText (worstOf (mono, false), "%+.2f").c_str(),
                      pairOf (medianOf (upper), largestOf (upper), "%+.2f").c_str(), pairOf (medianOf (top), largestOf (top), "%+.2f").c_str(),
                      pairOf (medianOf (pitch), worstOf (pitch, true), "%.1f").c_str(), pairOf (medianOf (cpu), worstOf (cpu, true), "%.3f").c_str());
    }

    std::fprintf (out, "\nmedian timing error per time factor, ms\n%-16s", "engine");
    // The first engine's rows supply the factors for the heading. Without rows there is no front()
    // to read, and the factor list comes out empty.
    const auto factors = medianTimingByFactor (rows, engines.empty() ? std::string() : engines.front());
    for (const auto& [factor, value] : factors)
        std::fprintf (out, " %7s", ("x" + numberText (factor, "%.2f")).c_str());
    std::fprintf (out, "\n");
    for (const auto& engine : engines)
    {
        std::fprintf (out, "%-16s", engine.c_str());
        for (const auto& [factor, value] : medianTimingByFactor (rows, engine))
            std::fprintf (out, " %7s", numberText (value, "%.2f").c_str());
        std::fprintf (out, "\n");
    }
}

// The durations, bands and levels quoted here are plain text, not taken from the measuring code's
// constants, so they have to be kept in step by hand.
void RealReport::printLegend() const
{
    std::fputs ("onsets f/m/x: found, missed and extra against the input's onsets x stretch (within 30 ms); m ref: the\n"
                "misses a varispeed of the input misses too or finds at the detector's edge, the detector's limit\n"
                "(summary: own / ref misses); x edge: the extras at a placed hit the input's detection passed over,\n"
                "at an onset of the varispeed's or barely over the detector's gate (summary: extra % without them);\n"
                "med/p95/max ms: |found - expected| over the found onsets; offs ms: their mean signed offset (late > 0);\n"
                "start dB: first 20 ms from where the sound starts, end dB: last 20 ms after flush, each against the\n"
                "input's first / last 20 ms / stretch over the band both hold from 20 Hz up (end n/a when the input's end\n"
                "is fainter than where sound starts); kinks i/o/a: second-difference outliers of input and output, and the\n"
                "output's added ones, sharper than the input's sharpest near where it plays it (summary: all output / all\n"
                "input / all added, + the most one run added); pre dB: pre-echo added to the input's own,\n"
                "each from -60 dB of the attack up (n/a with no hit 25 ms or more into the loop; summary: worst);\n"
                "mono: mono-sum level change of a stereo loop (summary: worst); 8k/16k dB: long-term level between 8 and\n"
                "16 kHz and above 16 kHz against the input's, without pitch shift; pitch c: largest note pitch error of a\n"
                "monophonic phrase; cpu: CPU time / output duration. Summary: median / worst (largest for dB).\n",
                out);
}
} // namespace vendril::quality

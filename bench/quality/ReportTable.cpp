/*
 * Prints measured rows as a fixed-width text table, with a heading line and a legend explaining
 * the columns. The three print methods share nothing but the output stream, so the caller sets the
 * order: header, rows as they are measured, legend last.
 */
#include "bench/quality/ReportTable.h"

#include "bench/quality/NumberText.h"

#include <string>

namespace vendril::quality
{
// The stream is borrowed: nothing here closes it, and it must stay open as long as the table
// prints.
ReportTable::ReportTable (std::FILE* destination)
    : out (destination)
{
}

void ReportTable::printHeader() const
{
    // The field widths must match those in printRow, or the headings drift away from their
    // columns. The headings can contain a bare percent sign because they are arguments, not part
    // of the format.
    std::fprintf (out, "%-20s %-13s %8s %8s %8s %10s %7s %7s %6s %6s %7s %8s %7s %7s %6s\n", "engine", "setting", "dur %", "raw %", "f0 c",
                  "onsets", "slope%", "offs ms", "jit ms", "max ms", "pre dB", "start dB", "leak dB", "rt dB", "cpu %");
}

void ReportTable::printRow (const QualityRow& row) const
{
    const auto onsets = std::to_string (row.onsetsFound) + "/" + std::to_string (row.onsetsMatched) + "/" + std::to_string (row.onsetsExpected);
    // The numbers are formatted to text first so that an unmeasured NaN shows as "n/a" in the same
    // right-aligned column. The temporary strings live until the whole call has finished, so their
    // c_str() pointers stay valid. A width is only a minimum: a longer engine name pushes the rest
    // of its row to the right.
    std::fprintf (out, "%-20s %-13s %8s %8s %8s %10s %7s %7s %6s %6s %7s %8s %7s %7s %6s\n",
                  row.engine.c_str(), row.setting.label().c_str(),
                  numberText (row.durationErrorPercent, "%+.3f").c_str(),
                  numberText (row.untrimmedErrorPercent, "%+.3f").c_str(),
                  numberText (row.f0ErrorCents, "%+.2f").c_str(),
                  onsets.c_str(),
                  numberText (row.onsetSlopeErrorPercent, "%+.3f").c_str(),
                  numberText (row.onsetOffsetMs, "%+.2f").c_str(),
                  numberText (row.onsetJitterMs, "%.2f").c_str(),
                  numberText (row.onsetWorstMs, "%.2f").c_str(),
                  numberText (row.preEchoDb, "%.1f").c_str(),
                  numberText (row.startLevelDb, "%+.2f").c_str(),
                  numberText (row.leakDb, "%.1f").c_str(),
                  numberText (row.roundTripDistanceDb, "%.2f").c_str(),
                  numberText (row.cpuPercentOfRealTime, "%.1f").c_str());
    // Output to a file or pipe is usually buffered; flushing makes each row visible while the next
    // setting is still being measured.
    std::fflush (out);
}

void ReportTable::printLegend() const
{
    // fputs prints the text as it stands, whereas fprintf would read its bare percent signs as
    // conversions. The figures in it, such as the 30 ms match window, are plain text tied to no
    // constant, so they have to be kept in step by hand.
    std::fputs ("dur %    output length after finish against stretch x input length, worst input\n"
                "raw %    the engine's own output up to its flush's end, before the bench cut it, against\n"
                "         stretch x the input it took (with the silence completing the last block), worst input\n"
                "f0 c     fundamental error in cents, mean over harmonics 1-6 of a 220 Hz tone\n"
                "onsets   found/matched/expected onsets of the click train and the drum loop (match within 30 ms)\n"
                "slope%   fitted onset-time slope against the stretch; offs ms mean onset offset; jit ms RMS scatter about the fit\n"
                "max ms   the largest distance of one onset from input time x stretch\n"
                "pre dB   energy 25-3 ms before each click's loudest millisecond against the 23 ms around it\n"
                "start dB first 20 ms of a drum loop starting with a kick at 0 against the input's (0: full level at once)\n"
                "leak dB  right channel against left for a left-only tone\n"
                "rt dB    third-octave log-spectral distance of the drum loop after stretch and inverse stretch\n"
                "cpu %    CPU time of all runs against the input duration consumed\n",
                out);
}
} // namespace vendril::quality

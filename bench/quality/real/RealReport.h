#pragma once

#include "bench/quality/real/RealRow.h"

#include <cstdio>
#include <vector>

namespace vendril::quality
{
/** Prints the recorded-material run: one line per engine, loop and setting, then a summary per
    engine (medians and worst cases over every loop and setting) and each engine's median timing
    error per time factor, the peers beside the engines. */
class RealReport
{
public:
    explicit RealReport (std::FILE* destination);

    void printHeader() const;
    void printRow (const RealRow& row) const;
    /** The row's matched onsets on one line: input time in s, then the offset in ms. */
    void printOnsetOffsets (const RealRow& row) const;
    void printSummary (const std::vector<RealRow>& rows) const;
    void printLegend() const;

    /** The median of each time factor's per-row median timing errors, for one engine's rows. */
    static std::vector<std::pair<double, double>> medianTimingByFactor (const std::vector<RealRow>& rows, const std::string& engine);

private:
    std::FILE* out;
};
} // namespace vendril::quality

/*
 * Reads the input's level twice, over edge / stretch and over edge * pitch seconds, and scores the
 * output's first edge seconds by how many dB they fall outside the span of those two readings.
 */
#include "bench/quality/real/StartLevel.h"

#include "bench/quality/metrics/EnergyRatios.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vendril::quality
{
StartLevel::StartLevel (double rate, double edgeSeconds)
    : sampleRate (rate),
      edge (edgeSeconds),
      envelopePower (rate)
{
}

double StartLevel::errorDb (const std::vector<double>& output, long outputStart, const std::vector<double>& input, long inputStart, double stretch,
                            double pitch, FrequencyBand inputBand, FrequencyBand outputBand) const
{
    const auto inputLevel = [&] (double seconds) {
        // At least one sample, since a short time would otherwise round to an empty window.
        return envelopePower.mean (input, inputStart, std::max (1L, std::lround (seconds * sampleRate)), inputBand);
    };
    const double varispeed = inputLevel (edge / stretch), inputPace = inputLevel (edge * pitch);
    const double softest = std::min (varispeed, inputPace), loudest = std::max (varispeed, inputPace);
    if (softest <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    const double level = envelopePower.mean (output, outputStart, std::lround (edge * sampleRate), outputBand);
    // Half the softest power reads about -3 dB; the 1e-30 floor keeps log10 finite for a silent
    // output.
    if (level < softest)
        return std::max (EnergyRatios::silenceDb, 10.0 * std::log10 (std::max (level, 1e-30) / softest));
    return level > loudest ? 10.0 * std::log10 (level / loudest) : 0.0;
}
} // namespace vendril::quality

#include "bench/quality/real/KinkCounter.h"

#include <algorithm>
#include <cmath>

namespace vendril::quality
{
KinkCounter::KinkCounter (double rate)
    : sampleRate (rate)
{
}

int KinkCounter::count (const std::vector<double>& samples) const
{
    const auto total = static_cast<long> (samples.size());
    if (total < 3)
        return 0;
    std::vector<double> bend (static_cast<size_t> (total), 0.0);
    double largest = 0.0;
    for (long n = 1; n + 1 < total; ++n)
    {
        const auto i = static_cast<size_t> (n);
        bend[i] = samples[i + 1] - 2.0 * samples[i] + samples[i - 1];
        largest = std::max (largest, std::abs (bend[i]));
    }
    if (largest <= 0.0)
        return 0;

    std::vector<double> energySum (static_cast<size_t> (total) + 1, 0.0);
    for (long n = 0; n < total; ++n)
        energySum[static_cast<size_t> (n) + 1] = energySum[static_cast<size_t> (n)] + bend[static_cast<size_t> (n)] * bend[static_cast<size_t> (n)];

    const auto halfContext = std::max (2L, std::lround (0.5 * contextSeconds * sampleRate));
    const auto merge = std::lround (mergeSeconds * sampleRate);
    const double gate = largest * std::pow (10.0, -gateDb / 20.0);
    int kinks = 0;
    long last = -merge - 1;
    for (long n = 1; n + 1 < total; ++n)
    {
        const double value = std::abs (bend[static_cast<size_t> (n)]);
        if (value < gate)
            continue;
        const long from = std::max (0L, n - halfContext), to = std::min (total, n + halfContext + 1);
        // The context excludes the sample itself, so one lone spike cannot raise its own bar.
        const double contextEnergy = energySum[static_cast<size_t> (to)] - energySum[static_cast<size_t> (from)] - value * value;
        const double contextRms = std::sqrt (std::max (0.0, contextEnergy) / static_cast<double> (to - from - 1));
        if (value > outlierRatio * contextRms)
        {
            if (n - last > merge)
                ++kinks;
            last = n;
        }
    }
    return kinks;
}

int KinkCounter::countFollowedBySilence (const std::vector<double>& samples) const
{
    // Two silent samples hold both bends of the step down to silence.
    std::vector<double> played (samples);
    played.resize (samples.size() + 2, 0.0);
    return count (played);
}
} // namespace vendril::quality

/*
 * Finds onsets by sliding a 1 ms window over the signal and comparing its mean energy with that of
 * the 5 ms before it. A first pass finds the loudest window, which sets the thresholds for the
 * second. Neighbouring windows that pass form a run, and a run yields at most one onset.
 */
#include "bench/quality/metrics/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace vendril::quality
{
OnsetDetector::OnsetDetector (double rate)
    : sampleRate (rate)
{
}

std::vector<double> OnsetDetector::detect (const std::vector<double>& samples) const
{
    const auto total = static_cast<long> (samples.size());
    const auto shortLength = static_cast<long> (std::lround (0.001 * sampleRate));
    const auto previousLength = static_cast<long> (std::lround (0.005 * sampleRate));
    // At 48 kHz the hop is 12 samples, the window 48, the span before it 240 and the refractory
    // distance 384.
    const auto hop = std::max (1L, static_cast<long> (std::lround (0.00025 * sampleRate)));
    const auto refractory = static_cast<long> (std::lround (refractorySeconds * sampleRate));

    // Running sum of squares: entry i holds the energy of the samples before i, so the energy of a
    // window is one subtraction whatever its length.
    std::vector<double> energySum (static_cast<size_t> (total) + 1, 0.0);
    for (long i = 0; i < total; ++i)
        energySum[static_cast<size_t> (i) + 1] = energySum[static_cast<size_t> (i)] + samples[static_cast<size_t> (i)] * samples[static_cast<size_t> (i)];
    const auto meanEnergy = [&energySum] (long from, long length) {
        return (energySum[static_cast<size_t> (from + length)] - energySum[static_cast<size_t> (from)]) / static_cast<double> (length);
    };

    double loudest = 0.0;
    for (long n = 0; n + shortLength <= total; n += hop)
        loudest = std::max (loudest, meanEnergy (n, shortLength));
    if (loudest <= 0.0)
        return {};

    // Lies 60 dB below the loudest window. Added to both sides of the ratio, it avoids division by
    // zero after silence and keeps tiny rises out of near silence from counting.
    const double floor = loudest * 1e-6;
    const double gate = loudest * std::pow (10.0, -gateDb / 10.0);
    const double riseRatio = std::pow (10.0, riseDb / 10.0);

    std::vector<double> onsets;
    long runBest = -1;
    double runBestRatio = 0.0;
    // Far enough back that the refractory test cannot reject the first onset.
    long lastOnset = -refractory - 1;

    // Within each run of windows above the rise, the onset is where the rise is steepest.
    const auto closeRun = [&] {
        if (runBest >= 0 && runBest - lastOnset >= refractory)
        {
            onsets.push_back (static_cast<double> (runBest) / sampleRate);
            lastOnset = runBest;
        }
        runBest = -1;
    };

    // Starts where a full 5 ms lies behind the window, so no onset is reported earlier than that.
    for (long n = previousLength; n + shortLength <= total; n += hop)
    {
        const double now = meanEnergy (n, shortLength);
        const double ratio = (now + floor) / (meanEnergy (n - previousLength, previousLength) + floor);
        if (ratio >= riseRatio && now >= gate)
        {
            if (runBest < 0 || ratio > runBestRatio)
            {
                runBest = n;
                runBestRatio = ratio;
            }
        }
        else
        {
            closeRun();
        }
    }
    // A run still open when the signal ends is closed here, or its onset would be lost.
    closeRun();
    return onsets;
}
} // namespace vendril::quality

#include "bench/quality/real/KinkCounter.h"

#include <algorithm>
#include <cmath>

namespace vendril::quality
{
namespace
{
std::vector<double> absoluteBends (const std::vector<double>& samples)
{
    std::vector<double> bend (samples.size(), 0.0);
    for (size_t n = 1; n + 1 < samples.size(); ++n)
        bend[n] = std::abs (samples[n + 1] - 2.0 * samples[n] + samples[n - 1]);
    return bend;
}
} // namespace

KinkCounter::KinkCounter (double rate)
    : sampleRate (rate)
{
}

std::vector<KinkCounter::Kink> KinkCounter::find (const std::vector<double>& samples) const
{
    std::vector<Kink> kinks;
    const auto total = static_cast<long> (samples.size());
    if (total < 3)
        return kinks;
    const auto bend = absoluteBends (samples);
    const double largest = *std::max_element (bend.begin(), bend.end());
    if (largest <= 0.0)
        return kinks;

    std::vector<double> energySum (static_cast<size_t> (total) + 1, 0.0);
    for (long n = 0; n < total; ++n)
        energySum[static_cast<size_t> (n) + 1] = energySum[static_cast<size_t> (n)] + bend[static_cast<size_t> (n)] * bend[static_cast<size_t> (n)];

    const auto halfContext = std::max (2L, std::lround (0.5 * contextSeconds * sampleRate));
    const auto merge = std::lround (mergeSeconds * sampleRate);
    const double gate = largest * std::pow (10.0, -gateDb / 20.0);
    long last = -merge - 1;
    for (long n = 1; n + 1 < total; ++n)
    {
        const double value = bend[static_cast<size_t> (n)];
        if (value < gate)
            continue;
        const long from = std::max (0L, n - halfContext), to = std::min (total, n + halfContext + 1);
        // The context excludes the sample itself, so one lone spike cannot raise its own bar.
        const double contextEnergy = energySum[static_cast<size_t> (to)] - energySum[static_cast<size_t> (from)] - value * value;
        const double contextRms = std::sqrt (std::max (0.0, contextEnergy) / static_cast<double> (to - from - 1));
        if (value > outlierRatio * contextRms)
        {
            if (n - last > merge)
                kinks.push_back ({ n, value });
            else if (value > kinks.back().bend)
                kinks.back() = { n, value };
            last = n;
        }
    }
    return kinks;
}

int KinkCounter::count (const std::vector<double>& samples) const
{
    return static_cast<int> (find (samples).size());
}

std::vector<double> KinkCounter::followedBySilence (const std::vector<double>& samples)
{
    // Two silent samples hold both bends of the step down to silence.
    std::vector<double> played (samples);
    played.resize (samples.size() + 2, 0.0);
    return played;
}

int KinkCounter::countFollowedBySilence (const std::vector<double>& samples) const
{
    return count (followedBySilence (samples));
}

int KinkCounter::countAdded (const std::vector<double>& output, const std::vector<double>& input, double stretch, double pitch,
                             const std::vector<double>& hitSeconds) const
{
    // An output kink is the engine's own when nothing in the input near the place it plays bends
    // as sharply: the input's sharpest bend within matchSeconds of output time / stretch (wide
    // enough for the engines' timing errors), the input followed by silence as the engine received
    // it. A shift up by a pitch factor p bends a tone p^2 times as sharply (the second difference
    // of a sinusoid grows with its frequency squared), so the bar rises by p^2; a shift down
    // keeps the input's own bar, since a step or a click, broadband, bends no less when lowered.
    // addedRatio leaves room for a level change of 3.5 dB. A faithful stretch of pitched pulses
    // repeats the input's bends: more kinks, none added. Within hitPaceSeconds after where the
    // stretch puts one of the input's hits, the output may play the hit at the input's pace (sped
    // up by the pitch factor, since a shift resamples the stretch): the search spans both places.
    // A bend inside a hit, d after its onset, lies d (1 / stretch - 1) from the stretch's place.
    const auto inputBend = absoluteBends (followedBySilence (input));
    const auto inputFrames = static_cast<long> (inputBend.size());
    const auto reach = std::lround (matchSeconds * sampleRate);
    const double bar = addedRatio * std::max (1.0, pitch * pitch);
    const double pace = hitPaceSeconds * sampleRate;
    int added = 0;
    for (const auto& kink : find (output))
    {
        const auto at = static_cast<double> (kink.at);
        const auto centre = std::lround (at / stretch);
        long paced = centre;
        const auto after = std::upper_bound (hitSeconds.begin(), hitSeconds.end(), at / (stretch * sampleRate));
        if (after != hitSeconds.begin())
        {
            const double hit = *(after - 1) * sampleRate;
            if (at - hit * stretch <= pace)
                paced = std::lround (hit + (at - hit * stretch) * pitch);
        }
        const long from = std::clamp (std::min (centre, paced) - reach, 0L, inputFrames);
        const long to = std::clamp (std::max (centre, paced) + reach + 1, 0L, inputFrames);
        const double sharpest = from < to ? *std::max_element (inputBend.begin() + from, inputBend.begin() + to) : 0.0;
        if (kink.bend > bar * sharpest)
            ++added;
    }
    return added;
}
} // namespace vendril::quality

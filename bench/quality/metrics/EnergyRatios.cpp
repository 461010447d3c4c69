/*
 * Compares the energy of signal windows in dB to show sound smeared ahead of attacks, a faded
 * start or a channel imbalance. The public measures sum squares with energy() and pass them to
 * ratioDb(), which settles the silent cases in one place. Where the two windows differ in length,
 * the sums are first divided by their lengths. NaN stands for a comparison that has nothing to
 * compare against.
 */
#include "bench/quality/metrics/EnergyRatios.h"

#include "bench/quality/metrics/OnsetTiming.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vendril::quality
{
namespace
{
// Clips the range to the signal, so a window reaching past either end sums just the samples that
// exist, and an empty range gives 0.
double energy (const std::vector<double>& samples, long from, long to)
{
    double sum = 0.0;
    for (long i = std::max (0L, from); i < std::min (to, static_cast<long> (samples.size())); ++i)
        sum += samples[static_cast<size_t> (i)] * samples[static_cast<size_t> (i)];
    return sum;
}

/** Start of the loudest window of `length` samples starting within [from, to). */
long loudestWindow (const std::vector<double>& samples, long from, long to, long length)
{
    long best = std::max (0L, from);
    // Starting below zero lets the first window win even in silence; on a tie the earliest stays.
    double bestEnergy = -1.0;
    for (long start = std::max (0L, from); start < to && start + length <= static_cast<long> (samples.size()); ++start)
    {
        const double windowEnergy = energy (samples, start, start + length);
        if (windowEnergy > bestEnergy)
        {
            bestEnergy = windowEnergy;
            best = start;
        }
    }
    return best;
}
} // namespace

EnergyRatios::EnergyRatios (double rate)
    : sampleRate (rate)
{
}

double EnergyRatios::preEchoAddedDb (const std::vector<double>& output, const std::vector<double>& input,
                                     const std::vector<double>& inputOnsetSeconds, double stretch, double inaudibleDb) const
{
    std::vector<double> withRoom;
    std::copy_if (inputOnsetSeconds.begin(), inputOnsetSeconds.end(), std::back_inserter (withRoom),
                  [] (double onset) { return onset >= preEchoWindowSeconds; });
    if (withRoom.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // Both sides are raised to inaudibleDb before subtracting. With a limit of -70, an output at
    // -40 and an input at -150 give 30 dB added, not 110. The input's onsets are already in its
    // own time, hence its stretch of 1.
    return std::max (inaudibleDb, preEchoDb (output, withRoom, stretch)) - std::max (inaudibleDb, preEchoDb (input, withRoom, 1.0));
}

double EnergyRatios::startLevelDb (const std::vector<double>& output, const std::vector<double>& input, double stretch) const
{
    const auto outputLength = static_cast<long> (std::lround (startWindowSeconds * sampleRate));
    // At 48 kHz and a stretch of 2, 960 output frames are set against 480 input frames. The
    // minimum of 1 keeps the division below valid at extreme stretches.
    const auto inputLength = std::max (1L, static_cast<long> (std::lround (startWindowSeconds / stretch * sampleRate)));
    // Mean powers: the two windows differ in length by the stretch.
    return ratioDb (energy (output, 0, outputLength) / static_cast<double> (outputLength),
                    energy (input, 0, inputLength) / static_cast<double> (inputLength));
}

double EnergyRatios::ratioDb (double numerator, double denominator)
{
    // The denominator is tested first, so silence against silence is NaN rather than silenceDb.
    if (denominator <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (numerator <= 0.0)
        return silenceDb;
    return std::max (silenceDb, 10.0 * std::log10 (numerator / denominator));
}

double EnergyRatios::preEchoDb (const std::vector<double>& samples, const std::vector<double>& inputOnsetSeconds, double stretch) const
{
    const auto at = [this] (double seconds) { return static_cast<long> (std::lround (seconds * sampleRate)); };
    const long beforeStart = at (preEchoWindowSeconds), attackStart = at (0.003), attackEnd = at (0.020);
    const long search = at (OnsetTiming::matchToleranceSeconds), peakLength = at (0.001);

    double before = 0.0, attack = 0.0;
    for (const double onset : inputOnsetSeconds)
    {
        // At 48 kHz an onset at 1 s with a stretch of 2 is expected at sample 96000, and the peak
        // is sought from 94560 up to 97440.
        const long expected = at (onset * stretch);
        const long peak = loudestWindow (samples, expected - search, expected + search, peakLength);
        // Energies are summed over the onsets before the ratio is taken, so loud attacks weigh
        // more than quiet ones.
        before += energy (samples, peak - beforeStart, peak - attackStart);
        attack += energy (samples, peak - attackStart, peak + attackEnd);
    }
    // Mean energies: the window before is 22 ms long, the attack window 23 ms.
    return ratioDb (before / static_cast<double> (beforeStart - attackStart), attack / static_cast<double> (attackStart + attackEnd));
}

double EnergyRatios::rightToLeftDb (const PlanarAudio& audio)
{
    // Channels 0 and 1 are read as left and right. A silent left channel gives NaN.
    const auto left = audio.channelAsDouble (0);
    const auto right = audio.channelAsDouble (1);
    return ratioDb (energy (right, 0, static_cast<long> (right.size())), energy (left, 0, static_cast<long> (left.size())));
}
} // namespace vendril::quality

/*
 * Finds a note's pitch by scoring trial pitches: centsFrom windows the middle of the note and asks
 * strength for the summed harmonic magnitudes at each trial offset in cents. A coarse grid picks
 * the neighbourhood and a golden-section search narrows it.
 */
#include "bench/quality/real/NotePitch.h"

#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace vendril::quality
{
NotePitch::NotePitch (double rate)
    : sampleRate (rate)
{
}

double NotePitch::strength (const std::vector<double>& window, const double* samples, double hz) const
{
    double sum = 0.0;
    for (int k = 1; k <= harmonics; ++k)
    {
        const double frequency = k * hz;
        // A harmonic at or above half the rate would alias to a lower frequency, so the sum stops
        // there.
        if (frequency >= 0.5 * sampleRate)
            break;
        // One DFT bin at an arbitrary frequency, by a rotating phasor.
        const std::complex<double> step = std::polar (1.0, -twoPi<double> * frequency / sampleRate);
        std::complex<double> phasor (1.0, 0.0), bin (0.0, 0.0);
        for (size_t n = 0; n < window.size(); ++n)
        {
            bin += window[n] * samples[n] * phasor;
            phasor *= step;
        }
        // Taking magnitudes first keeps harmonics of opposite phase from cancelling.
        sum += std::abs (bin);
    }
    return sum;
}

double NotePitch::centsFrom (const std::vector<double>& samples, long from, long to, double nominalHz) const
{
    to = std::min (to, static_cast<long> (samples.size()));
    const long length = to - from;
    // The middle 60 %, at most `longestSeconds` of it around its centre: enough for a hundredth
    // of a cent on a steady note, and it bounds the cost of the direct transforms.
    const long middle = length - 2 * (length / 5);
    const long count = std::min (middle, std::lround (longestSeconds * sampleRate));
    // At 48 kHz a note of 24000 samples has a middle of 14400, cut to 7200, starting 4800 + 3600 =
    // 8400 samples after from.
    const long first = from + length / 5 + (middle - count) / 2;
    // Below 125 Hz the period limit is the stricter one: 100 Hz needs 50 ms, not 40.
    if (from < 0 || count < std::lround (shortestSeconds * sampleRate)
        || static_cast<double> (count) * nominalHz < fewestPeriods * sampleRate)
        return std::numeric_limits<double>::quiet_NaN();

    std::vector<double> window (static_cast<size_t> (count));
    for (long n = 0; n < count; ++n)
        window[static_cast<size_t> (n)] = 0.5 - 0.5 * std::cos (twoPi<double> * (static_cast<double> (n) + 0.5) / static_cast<double> (count));
    const double* segment = samples.data() + first;
    const auto at = [&] (double cents) { return strength (window, segment, nominalHz * std::exp2 (cents / 1200.0)); };

    double best = 0.0, bestStrength = -1.0;
    for (double cents = -searchCents; cents <= searchCents; cents += 2.0)
        if (const double value = at (cents); value > bestStrength)
        {
            bestStrength = value;
            best = cents;
        }
    // Silence scores 0 at every grid point, so there is no peak to report.
    if (bestStrength <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();

    // Golden-section search over the two steps around the best grid point.
    const double ratio = 0.5 * (std::sqrt (5.0) - 1.0);
    // A best point at the grid's edge can still refine up to 2 cents beyond searchCents.
    double low = best - 2.0, high = best + 2.0;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double strengthA = at (a), strengthB = at (b);
    // Each pass keeps 0.618 of the bracket, so 4 cents shrink below 0.01 in 13 passes.
    while (high - low > 0.01)
    {
        if (strengthA > strengthB)
        {
            // The golden ratio puts the old a where the new b belongs, so each pass needs only one
            // new strength.
            high = b;
            b = a;
            strengthB = strengthA;
            a = high - ratio * (high - low);
            strengthA = at (a);
        }
        else
        {
            low = a;
            a = b;
            strengthA = strengthB;
            b = low + ratio * (high - low);
            strengthB = at (b);
        }
    }
    return 0.5 * (low + high);
}
} // namespace vendril::quality

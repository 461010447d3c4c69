/*
 * Measures the pitch error of a harmonic tone in two stages over one long spectrum of its middle
 * part. A coarse comb search finds the fundamental to the nearest cent within two octaves of the
 * expected one. The peak of each harmonic is then located between bins near that fundamental, and
 * the errors against the expected pitch are averaged.
 */
#include "bench/quality/metrics/PitchMeter.h"

#include "bench/quality/metrics/PowerSpectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vendril::quality
{
namespace
{
constexpr int minimumFrames = 8192;
constexpr int maximumFftSize = 1 << 18;

/** Largest log power within a bin of a frequency. */
double logPowerNear (const std::vector<double>& logPower, double bin)
{
    // Looks two bins either side of the rounded bin, clipped to the spectrum, so the comb
    // tolerates small misalignment.
    const auto centre = static_cast<long> (std::lround (bin));
    double best = -std::numeric_limits<double>::infinity();
    for (long k = std::max (0L, centre - 2); k <= std::min<long> (static_cast<long> (logPower.size()) - 1, centre + 2); ++k)
        best = std::max (best, logPower[static_cast<size_t> (k)]);
    return best;
}
} // namespace

PitchMeter::PitchMeter (double rate)
    : sampleRate (rate)
{
}

double PitchMeter::centsError (const std::vector<double>& samples, double expectedHz) const
{
    const auto total = static_cast<int> (samples.size());
    // Skips a fifth at each end, where the tone may still be starting or fading: 48000 samples
    // leave 28800 from index 9600.
    const int first = total / 5;
    const int count = total - 2 * first;
    if (count < minimumFrames)
        return std::numeric_limits<double>::quiet_NaN();

    // Zero-padding to at least four times the segment gives finely spaced bins: 28800 samples use
    // 131072 points, or 0.37 Hz per bin at 48 kHz. The size stops at maximumFftSize.
    int fftSize = 1;
    while (fftSize < 4 * count && fftSize < maximumFftSize)
        fftSize *= 2;

    PowerSpectrum spectrum (fftSize);
    const auto& power = spectrum.compute (samples.data() + first, count);
    // Sits 120 dB below the highest peak; the tiny constant keeps the logarithm finite when the
    // spectrum is zero.
    const double floor = *std::max_element (power.begin(), power.end()) * 1e-12 + 1e-300;
    std::vector<double> logPower (power.size());
    std::transform (power.begin(), power.end(), logPower.begin(), [floor] (double p) { return std::log (p + floor); });

    const double hzPerBin = sampleRate / fftSize;
    const double nyquistBin = static_cast<double> (logPower.size() - 1);

    // Comb search in one-cent steps: the log-power sum over the harmonics peaks at the true
    // fundamental and falls at its octaves, where half the comb lands between partials.
    double bestHz = expectedHz;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int cents = -2400; cents <= 2400; ++cents)
    {
        const double candidate = expectedHz * std::exp2 (cents / 1200.0);
        double score = 0.0;
        // Harmonics above the top bin read that bin instead, since an empty lookup would return
        // minus infinity and sink the whole score.
        for (int k = 1; k <= harmonicsUsed; ++k)
            score += logPowerNear (logPower, std::min (nyquistBin, k * candidate / hzPerBin));
        if (score > bestScore)
        {
            bestScore = score;
            bestHz = candidate;
        }
    }

    double sum = 0.0;
    for (int k = 1; k <= harmonicsUsed; ++k)
    {
        // Searches 30 cents either side of the harmonic, about 21 bins at 440 Hz with 0.37 Hz
        // bins. The lower limit of 1 leaves the parabola a left neighbour.
        const auto low = static_cast<size_t> (std::max (1.0, k * bestHz * std::exp2 (-30.0 / 1200.0) / hzPerBin));
        const auto high = static_cast<size_t> (std::min (nyquistBin - 1.0, k * bestHz * std::exp2 (30.0 / 1200.0) / hzPerBin + 1.0));
        size_t peak = low;
        for (size_t b = low; b <= high; ++b)
            if (logPower[b] > logPower[peak])
                peak = b;

        // Parabola through the log power of the peak bin and its neighbours.
        const double left = logPower[peak - 1];
        const double centre = logPower[peak];
        const double right = logPower[peak + 1];
        const double curvature = left - 2.0 * centre + right;
        // Log powers of 2, 4 and 3 give a curvature of -3 and an offset of +0.17 bin, towards the
        // higher neighbour. Without a downward curve the bin centre is used.
        const double offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
        const double measuredHz = (static_cast<double> (peak) + offset) * hzPerBin;
        sum += 1200.0 * std::log2 (measuredHz / (k * expectedHz));
    }
    return sum / harmonicsUsed;
}
} // namespace vendril::quality

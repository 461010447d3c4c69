/*
 * Measures how far the spectrum of a test signal strays from a reference, frame by frame in
 * third-octave bands. The constructor fixes the band edges, bandLevels() reduces a spectrum to
 * band energies, and distanceDb() turns the level differences into one average. The reference
 * alone decides which frames count and where the floor lies, so swapping the arguments can change
 * the result.
 */
#include "bench/quality/metrics/SpectralDistance.h"

#include "bench/quality/metrics/PowerSpectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vendril::quality
{
SpectralDistance::SpectralDistance (double sampleRate)
{
    const double hzPerBin = sampleRate / frameSize;
    // Gives 25 bands, the last centred on 12800 Hz, since the next step would pass 16000.
    for (double centre = 50.0; centre <= 16000.0; centre *= std::exp2 (1.0 / 3.0))
    {
        const int first = static_cast<int> (std::lround (centre * std::exp2 (-1.0 / 6.0) / hzPerBin));
        // A low band narrower than a bin still gets one, so no band is empty.
        const int end = std::max (first + 1, static_cast<int> (std::lround (centre * std::exp2 (1.0 / 6.0) / hzPerBin)));
        bands.emplace_back (first, end);
    }
}

std::vector<double> SpectralDistance::bandLevels (const std::vector<double>& power) const
{
    std::vector<double> levels;
    for (const auto& [first, end] : bands)
    {
        double sum = 0.0;
        for (int k = first; k < end; ++k)
            sum += power[static_cast<size_t> (k)];
        levels.push_back (sum);
    }
    return levels;
}

double SpectralDistance::distanceDb (const std::vector<double>& reference, const std::vector<double>& test) const
{
    // Frames are compared at equal positions, so the signals must be aligned; the tail of the
    // longer one is ignored.
    const int length = static_cast<int> (std::min (reference.size(), test.size()));
    PowerSpectrum spectrum (frameSize);

    std::vector<std::vector<double>> referenceBands, testBands;
    std::vector<double> frameEnergy;
    for (int start = 0; start + frameSize <= length; start += hopSize)
    {
        // bandLevels() copies its sums out before the next compute() overwrites the shared
        // spectrum.
        referenceBands.push_back (bandLevels (spectrum.compute (reference.data() + start, frameSize)));
        testBands.push_back (bandLevels (spectrum.compute (test.data() + start, frameSize)));
        double sum = 0.0;
        for (const double level : referenceBands.back())
            sum += level;
        frameEnergy.push_back (sum);
    }
    if (frameEnergy.empty())
        return std::numeric_limits<double>::quiet_NaN();

    const double loudest = *std::max_element (frameEnergy.begin(), frameEnergy.end());
    if (loudest <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    double loudestBand = 0.0;
    for (const auto& levels : referenceBands)
        loudestBand = std::max (loudestBand, *std::max_element (levels.begin(), levels.end()));
    // Lies 100 dB below the loudest reference band, so a band missing from the test reads as at
    // most about 100 dB rather than infinity.
    const double floor = loudestBand * 1e-10;

    double total = 0.0;
    int counted = 0;
    for (size_t f = 0; f < frameEnergy.size(); ++f)
    {
        // Skips frames more than 50 dB below the loudest reference frame. The loudest itself
        // passes, so counted is at least 1.
        if (frameEnergy[f] < loudest * 1e-5)
            continue;
        double squares = 0.0;
        for (size_t b = 0; b < bands.size(); ++b)
        {
            const double difference = 10.0 * std::log10 ((referenceBands[f][b] + floor) / (testBands[f][b] + floor));
            squares += difference * difference;
        }
        // RMS over the bands, then a mean over the frames. A test at twice the amplitude differs
        // by about 6 dB in the bands well above the floor, so plain level changes count as
        // distance.
        total += std::sqrt (squares / static_cast<double> (bands.size()));
        ++counted;
    }
    return total / counted;
}
} // namespace vendril::quality

#pragma once

#include <vector>

namespace vendril::quality
{
/** Measures how far the fundamental of a harmonic tone lies from where it should be, in cents,
    from the peaks of several harmonics in the steady middle of the signal. */
class PitchMeter
{
public:
    /** Harmonics whose peaks are averaged. */
    static constexpr int harmonicsUsed = 6;

    explicit PitchMeter (double sampleRate);

    /** Mean over the harmonics of 1200 log2(measured / expected); NaN when the signal is too short
        to measure. The fundamental is first found by a comb search over two octaves either side
        of the expected one, so a tone far off pitch is measured rather than missed. */
    double centsError (const std::vector<double>& samples, double expectedHz) const;

private:
    double sampleRate;
};
} // namespace vendril::quality

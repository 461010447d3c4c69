#pragma once

#include <vector>

namespace vendril::quality
{
/** Log-spectral distance between two signals that should sound the same, over third-octave bands
    (so the random fine structure of noise that a stretcher may legitimately redraw counts less
    than a changed spectral envelope), frame by frame. */
class SpectralDistance
{
public:
    static constexpr int frameSize = 2048;
    static constexpr int hopSize = 512;

    explicit SpectralDistance (double sampleRate);

    /** RMS difference of the band levels in dB, averaged over the frames where the reference is
        no more than 50 dB below its loudest frame. Compares the common length only. */
    double distanceDb (const std::vector<double>& reference, const std::vector<double>& test) const;

private:
    std::vector<double> bandLevels (const std::vector<double>& power) const;

    std::vector<std::pair<int, int>> bands; // [first bin, end bin) of each third-octave band
};
} // namespace vendril::quality

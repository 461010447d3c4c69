/*
 * Sums the power of half-overlapping frames into two high bands, skipping bins below middleLowHz,
 * then divides by the frame count so that signals of different lengths compare directly.
 */
#include "bench/quality/real/BandLevels.h"

#include "bench/quality/metrics/PowerSpectrum.h"

namespace vendril::quality
{
BandLevels::BandLevels (double rate)
    : sampleRate (rate)
{
}

BandLevels::Levels BandLevels::measure (const std::vector<double>& samples) const
{
    PowerSpectrum spectrum (frameSize);
    const double hzPerBin = sampleRate / frameSize;
    Levels levels;
    int frames = 0;
    // A tail that does not fill a whole frame is left out.
    for (size_t start = 0; start + frameSize <= samples.size(); start += frameSize / 2, ++frames)
    {
        const auto& power = spectrum.compute (samples.data() + start, frameSize);
        for (size_t bin = 0; bin < power.size(); ++bin)
        {
            const double hz = static_cast<double> (bin) * hzPerBin;
            // At 48 kHz bins lie 11.72 Hz apart, so upper starts at bin 683 and top at 1366.
            if (hz >= highLowHz)
                levels.top += power[bin];
            else if (hz >= middleLowHz)
                levels.upper += power[bin];
        }
    }
    if (frames > 0)
    {
        levels.upper /= frames;
        levels.top /= frames;
    }
    return levels;
}
} // namespace vendril::quality

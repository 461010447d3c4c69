#pragma once

#include <vector>

namespace vendril::quality
{
/** The long-term level of a signal in the high bands, where an engine that is not transparent
    loses air first: the mean over Hann-windowed frames (`frameSize`, half overlapping) of the
    power between 8 and 16 kHz and above 16 kHz. A time stretch keeps a signal's long-term
    spectrum, so an output's band levels should equal its input's whatever the stretch. */
class BandLevels
{
public:
    static constexpr int frameSize = 4096;
    static constexpr double middleLowHz = 8000.0;
    static constexpr double highLowHz = 16000.0;

    struct Levels
    {
        /** Mean power per frame in each band; 0 for a signal shorter than a frame. */
        double upper = 0.0;
        double top = 0.0;
    };

    explicit BandLevels (double sampleRate);

    Levels measure (const std::vector<double>& samples) const;

private:
    double sampleRate;
};
} // namespace vendril::quality

#pragma once

#include <vector>

namespace vendril::quality
{
/** Counts kinks: places where the waveform bends far more sharply than around it, such as a steep
    rise that flattens within two samples, heard as a click. A kink is a second difference
    x[n+1] - 2x[n] + x[n-1] larger than `outlierRatio` times the RMS of the second differences in
    the `contextSeconds` around it, and louder than `gateDb` below the largest second difference of
    the signal (so the noise floor of a decaying tail does not count). Kinks closer together than
    `mergeSeconds` count once. An engine's output is judged against its input's own count: attacks
    of real drums are kinks too. */
class KinkCounter
{
public:
    static constexpr double outlierRatio = 6.0;
    static constexpr double contextSeconds = 0.01;
    static constexpr double gateDb = 40.0;
    static constexpr double mergeSeconds = 0.002;

    explicit KinkCounter (double sampleRate);

    int count (const std::vector<double>& samples) const;
    /** Counts them in the signal as an engine receives a loop: followed by silence, so that a loop
        ending on a sample far from zero ends in a step, which the engine's output carries to
        wherever it puts the loop's end. */
    int countFollowedBySilence (const std::vector<double>& samples) const;

private:
    double sampleRate;
};
} // namespace vendril::quality

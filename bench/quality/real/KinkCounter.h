#pragma once

#include <vector>

namespace vendril::quality
{
/** Counts kinks: places where the waveform bends far more sharply than around it, such as a steep
    rise that flattens within two samples, heard as a click. A kink is a second difference
    x[n+1] - 2x[n] + x[n-1] larger than `outlierRatio` times the RMS of the second differences in
    the `contextSeconds` around it, and louder than `gateDb` below the largest second difference of
    the signal (so the noise floor of a decaying tail does not count). Kinks closer together than
    `mergeSeconds` count once.

    An engine's output is judged by the kinks it adds, not by its count against the input's:
    attacks of real drums are kinks too, and a faithful stretch of pitched pulses (a clap's body,
    a buzzing bass) plays more periods, so more kinks, each as sharp as the input's own. */
class KinkCounter
{
public:
    static constexpr double outlierRatio = 6.0;
    static constexpr double contextSeconds = 0.01;
    static constexpr double gateDb = 40.0;
    static constexpr double mergeSeconds = 0.002;
    /** An output kink is added when it bends more than `addedRatio` times as sharply as the
        input's sharpest bend within `matchSeconds` of the place it stretches. */
    static constexpr double addedRatio = 1.5;
    static constexpr double matchSeconds = 0.01;
    /** An engine that keeps a hit's transient plays what follows the hit's onset at the input's
        pace (resampled by the pitch factor), not the stretch's, for up to `hitPaceSeconds`: a kink
        that far after a hit stands for the input's at that distance after it too. */
    static constexpr double hitPaceSeconds = 0.05;

    explicit KinkCounter (double sampleRate);

    int count (const std::vector<double>& samples) const;
    /** Counts them in the signal as an engine receives a loop: followed by silence, so that a loop
        ending on a sample far from zero ends in a step, which the engine's output carries to
        wherever it puts the loop's end. */
    int countFollowedBySilence (const std::vector<double>& samples) const;
    /** The kinks of an engine's output that its input, as the engine received it, does not hold
        where the output plays it (at output time / stretch, or after one of the input's hits,
        in seconds ascending, at the distance the output puts it after that hit). */
    int countAdded (const std::vector<double>& output, const std::vector<double>& input, double stretch, double pitch,
                    const std::vector<double>& hitSeconds = {}) const;

private:
    struct Kink
    {
        long at; // the sharpest sample of the kink
        double bend; // its absolute second difference
    };

    std::vector<Kink> find (const std::vector<double>& samples) const;
    static std::vector<double> followedBySilence (const std::vector<double>& samples);

    double sampleRate;
};
} // namespace vendril::quality

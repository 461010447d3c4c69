#pragma once

#include <vector>

namespace vendril::quality
{
/** Finds where notes and hits start in recorded material: where the mean power of the next
    `windowSeconds` rises `riseDb` over the mean of the `contextSeconds` before it. The window is
    longer than the generated bench's (1 ms): a low bass note's power changes within each period,
    and 1 ms windows would read every period of a 40 Hz note as an onset; the window spans enough
    of a period that a held note stays under the rise. Within each run of windows above the rise
    the onset is the window start with the steepest rise, which for a sharp attack is the attack
    itself to within one hop. A hit within `contextSeconds` after one as loud rises less than
    `riseDb` and is not found: in the input as in the output, so it is not demanded. */
class RecordedOnsetDetector
{
public:
    static constexpr double windowSeconds = 0.004;
    static constexpr double contextSeconds = 0.03;
    static constexpr double hopSeconds = 0.00025;
    static constexpr double riseDb = 12.0;
    /** Onsets this far below the loudest window of the signal are ignored, in dB. */
    static constexpr double gateDb = 45.0;
    /** Shortest distance between two onsets: a strum or a flam is one event, in seconds. */
    static constexpr double refractorySeconds = 0.025;

    explicit RecordedOnsetDetector (double sampleRate);

    /** Onset times in seconds, ascending. */
    std::vector<double> detect (const std::vector<double>& samples) const;

private:
    double sampleRate;
};
} // namespace vendril::quality

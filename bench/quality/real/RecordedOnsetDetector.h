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
    itself. A hit within `contextSeconds` after one as loud rises less than `riseDb` and is not
    found: in the input as in the output, so it is not demanded.

    A window starts at every frame. A hit of two strokes a few ms apart whose dip between them
    sits at the rise ends the first stroke's run only where a window lands in the dip: a grid of
    window starts a hop apart would read the first stroke when it lands one there and the steeper
    second when it steps over the dip, so the reading would tell where the hit falls on the grid,
    not what it holds, and a faithful output read on another phase of the grid than its input
    would read a stroke off. Read at every frame, a signal delayed by some frames reads that much
    later, and an output reads another stroke than its input only where it holds another dip or
    strokes of other levels. Over a rise whose ratio stays flat for several ms (a swell) the
    steepest window is the highest peak of the ripple the tone's period leaves in the windows'
    power, so such a rise reads to within about one period. */
class RecordedOnsetDetector
{
public:
    static constexpr double windowSeconds = 0.004;
    static constexpr double contextSeconds = 0.03;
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

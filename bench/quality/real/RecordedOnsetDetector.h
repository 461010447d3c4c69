#pragma once

#include <vector>

namespace vendril::quality
{
/** Finds where notes and hits start in recorded material: where the mean power of the next
    `windowSeconds` rises `riseDb` over the mean of the `contextSeconds` before it. The window is
    longer than the generated bench's (1 ms): a low bass note's power changes within each period,
    and 1 ms windows would read every period of a 40 Hz note as an onset; the window spans enough
    of a period that a held note stays under the rise. Within each run of windows above the rise
    the onset is the window start with the steepest rise of its first stroke (below), which for a
    sharp attack is the attack itself. A hit within `contextSeconds` after one as loud rises less
    than `riseDb` and is not found: in the input as in the output, so it is not demanded.

    A hit of two strokes a few ms apart (a stick's graze before the blow, a flam) is one event,
    read at its first stroke: once the rise falls `strokeDipDb` below the steepest window so far,
    the first stroke has ended and the run's later windows do not move the reading. Whether the
    rise between the strokes dips under `riseDb` does not decide it. Where it did, a dip that sat
    at the rise read the first stroke or the steeper second as a fraction of a dB tipped it, so a
    faithful output whose level moved by less than the level goals allow read a stroke off, up
    to the strokes' distance. The dip is deeper than such changes can make or fill.

    A window starts at every frame. A grid of window starts a hop apart would read a stroke's
    steepest window only where one lands on it, so a faithful output read on another phase of the
    grid than its input would read it off by up to a hop. Read at every frame, a signal delayed
    by some frames reads that much later. Over a rise whose ratio stays flat for several ms (a
    swell) the steepest window is the highest peak of the ripple the tone's period leaves in the
    windows' power (up to a dip of the stroke's depth), so such a rise reads to within about one
    period. */
class RecordedOnsetDetector
{
public:
    static constexpr double windowSeconds = 0.004;
    static constexpr double contextSeconds = 0.03;
    static constexpr double riseDb = 12.0;
    static constexpr double strokeDipDb = 6.0;
    /** Onsets this far below the loudest window of the signal are ignored, in dB. */
    static constexpr double gateDb = 45.0;
    /** Shortest distance between two onsets: a strum or a flam is one event, in seconds. */
    static constexpr double refractorySeconds = 0.025;
    /** An onset whose run clears the gate by less than this (the level the goals allow an output
        to move by), in dB, is at the gate's edge: found in one signal and not in another a
        fraction of a dB softer. It holds off only the next onset at the edge, not a firm one,
        which both signals then read alike: a noise floor rising to the gate 20 ms before a word
        took the word's place. */
    static constexpr double gateEdgeDb = 1.0;

    explicit RecordedOnsetDetector (double sampleRate);

    struct Onset
    {
        double seconds;
        /** The rise of the window the onset is read at over the context before it. */
        double riseDb;
        /** How far the loudest window of the onset's run clears the gate, in dB. */
        double gateMarginDb;
    };

    /** Onset times in seconds, ascending. */
    std::vector<double> detect (const std::vector<double>& samples) const;
    /** The same onsets with the rise each is read at. */
    std::vector<Onset> detectRises (const std::vector<double>& samples) const;
    /** The times of `onsets`, in seconds. */
    static std::vector<double> times (const std::vector<Onset>& onsets);

private:
    double sampleRate;
};
} // namespace vendril::quality

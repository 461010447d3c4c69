#pragma once

#include <vector>

namespace vendril::quality
{
/** Finds where sound starts: a sharp rise of the energy in a 1 ms window over the 5 ms before it.
    The windows are short so that an event played twice 10 ms apart is found twice. */
class OnsetDetector
{
public:
    /** Rise that marks an onset, in dB. */
    static constexpr double riseDb = 12.0;

    /** Onsets this far below the loudest 1 ms of the signal are ignored, in dB. */
    static constexpr double gateDb = 45.0;

    /** Shortest distance between two onsets, in seconds. */
    static constexpr double refractorySeconds = 0.008;

    explicit OnsetDetector (double sampleRate);

    /** Onset times in seconds, ascending. */
    std::vector<double> detect (const std::vector<double>& samples) const;

private:
    double sampleRate;
};
} // namespace vendril::quality

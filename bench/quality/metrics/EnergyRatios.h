#pragma once

#include "bench/quality/PlanarAudio.h"

#include <vector>

namespace vendril::quality
{
/** Energy comparisons between parts of an output, in dB. Digital silence against sound reads as
    `silenceDb`. */
class EnergyRatios
{
public:
    static constexpr double silenceDb = -150.0;
    /** The start of a stream that startLevelDb compares. */
    static constexpr double startWindowSeconds = 0.02;

    explicit EnergyRatios (double sampleRate);

    /** Energy in the 25 ms to 3 ms before each attack against the energy from 3 ms before to
        20 ms after it, summed over all onsets. The attack is the loudest millisecond within the
        onset-matching tolerance of the expected onset (input onset x stretch), so a timing offset
        (reported on its own) does not read as pre-echo. Sound smeared ahead of an attack raises
        it. */
    double preEchoDb (const std::vector<double>& samples, const std::vector<double>& inputOnsetSeconds, double stretch) const;

    /** Level of the output's first 20 ms against the input's first 20 ms / stretch, where they
        come from: 0 dB when the stream starts at full level, negative when it fades in. */
    double startLevelDb (const std::vector<double>& output, const std::vector<double>& input, double stretch) const;

    /** Energy of the right channel against the left one. */
    static double rightToLeftDb (const PlanarAudio& audio);

private:
    static double ratioDb (double numerator, double denominator);

    double sampleRate;
};
} // namespace vendril::quality

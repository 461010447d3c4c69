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
    /** How far before an attack preEchoDb looks. */
    static constexpr double preEchoWindowSeconds = 0.025;
    /** The start of a stream that startLevelDb compares. */
    static constexpr double startWindowSeconds = 0.02;

    explicit EnergyRatios (double sampleRate);

    /** Energy in the 25 ms to 3 ms before each attack against the energy from 3 ms before to
        20 ms after it, summed over all onsets. The attack is the loudest millisecond within the
        onset-matching tolerance of the expected onset (input onset x stretch), so a timing offset
        (reported on its own) does not read as pre-echo. Sound smeared ahead of an attack raises
        it. */
    double preEchoDb (const std::vector<double>& samples, const std::vector<double>& inputOnsetSeconds, double stretch) const;

    /** The pre-echo an output adds to its input's own, over the input's hits with a window's
        length before them: a hit nearer the stream's start has nothing before it to smear into
        (in the output neither), and its window would read the attack itself (the loudest
        millisecond of a tone that opens at full level may lie anywhere in its first 30 ms). Each
        side counts from `inaudibleDb` up: a hit after digital silence has no pre-echo in the input,
        and any trace before it in the output would otherwise read as 150 dB added. NaN when no
        hit has room before it. */
    double preEchoAddedDb (const std::vector<double>& output, const std::vector<double>& input,
                           const std::vector<double>& inputOnsetSeconds, double stretch, double inaudibleDb) const;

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

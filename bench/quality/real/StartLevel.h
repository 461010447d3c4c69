#pragma once

#include "bench/quality/real/EnvelopePower.h"

#include <vector>

namespace vendril::quality
{
/** How far the level of an output's first `edge` seconds from where its sound starts lies from what
    an ideal stretch of its input plays there, in dB.

    Model: two outputs are ideal at a start, as for an onset's timing. A varispeed plays the input's
    first edge / stretch in the output's first edge. An engine that keeps a hit at the input's pace
    plays the hit's opening unstretched inside its vocoder, whose stretch is stretch x pitch before
    the resampling that shifts the pitch: the output's first edge then holds the input's first
    edge x pitch. A decaying hit read so is louder than the varispeed's reading when the vocoder
    compresses (its opening, not its compressed decay, fills the window) and softer when it
    stretches; a swell the other way round. Both are an ideal engine's output, so the start's error
    is its distance from the span between the two readings of the input, zero inside it, signed
    (positive: louder than both). Levels are envelope power (`EnvelopePower`), the input's read over
    `inputBand` and the output's over `outputBand`. */
class StartLevel
{
public:
    StartLevel (double sampleRate, double edgeSeconds);

    /** The error of output's start at outputStart against input's at inputStart; NaN when the input
        is silent there. */
    double errorDb (const std::vector<double>& output, long outputStart, const std::vector<double>& input, long inputStart, double stretch,
                    double pitch, FrequencyBand inputBand, FrequencyBand outputBand) const;

private:
    double sampleRate;
    double edge;
    EnvelopePower envelopePower;
};
} // namespace vendril::quality

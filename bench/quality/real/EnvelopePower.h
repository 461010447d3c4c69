#pragma once

#include <limits>
#include <vector>

namespace vendril::quality
{
/** A band of frequencies, in Hz; the whole spectrum by default. */
struct FrequencyBand
{
    double lowHz = 0.0;
    double highHz = std::numeric_limits<double>::infinity();
};

/** Mean power of a short stretch of a signal that does not depend on where the stretch cuts the
    periods of a low note: the mean of the squared magnitude of the analytic signal. A plain mean
    of x^2 over 20 ms of a 40 Hz kick reads up to 0.8 dB high or low depending on the phase at
    which the window starts, and a stretched output has other phases than its input (and is
    compared over 20 ms / stretch of it); the envelope reads such a tone to 0.2 dB. The analytic
    signal is computed over the window and `marginSeconds` either side (as far as the signal
    reaches), extended by its mirror image so the transform sees no jump at the ends.

    A decaying sound's end may lie 50 dB and more under what the margin holds, and the transform
    spreads every part of the segment over all of it. Three things keep the louder margin out of the
    window: the margin before the window fades in over a raised cosine, so the segment starts
    smoothly; the band's edges are raised cosines (from half the low edge up to it, and over the top
    tenth below the high edge), whose kernels die out within a few periods where a brick wall rings
    for tens of milliseconds; and the end of a stretched output is read with margins in proportion
    to its input's (`meanOfEnd`), so both readings see the same sound around their windows. What is
    left is a low tone whose last 20 ms hold about one period: the mirror image at the signal's end
    cannot tell its envelope from its phase there. */
class EnvelopePower
{
public:
    static constexpr double marginSeconds = 0.05;

    explicit EnvelopePower (double sampleRate);

    /** Mean envelope power of samples[from, from + length) within `band`, read with `marginLength`
        seconds either side; the part outside the signal counts as silence. */
    double mean (const std::vector<double>& samples, long from, long length, FrequencyBand band = {}, double marginLength = marginSeconds) const;

    /** Mean envelope power of the last `length` samples of a signal that is a stretch by `stretch`
        of another, read against that other's last length / stretch: the margin before the window
        is the same sound in both, `marginSeconds` in the shorter of the two and in proportion in
        the longer. */
    double meanOfEnd (const std::vector<double>& samples, long length, FrequencyBand band, double stretch) const;

private:
    double sampleRate;
};
} // namespace vendril::quality
